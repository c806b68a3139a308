// 项目运营看板: runs a report in the background and shows its table, chart and downloads; fills the
// 看板's cards. Every text from the server is put in as text, or is HTML the server has escaped.
(function () {
  'use strict';
  var csrf = (document.querySelector('meta[name="csrf"]') || {}).content || '';

  function post(url, body) {
    return fetch(url, { method: 'POST', credentials: 'same-origin',
      headers: { 'X-CSRF-Token': csrf, 'Content-Type': 'application/x-www-form-urlencoded' }, body: body });
  }
  function get(url) { return fetch(url, { credentials: 'same-origin' }); }
  function answer(r) {
    return r.text().then(function (t) {
      var o = {}; try { o = t ? JSON.parse(t) : {}; } catch (e) { o = { message: '服务器的回答无法读取（状态 ' + r.status + '）。' }; }
      if (r.status === 401) { location.href = '/login'; }
      if (!r.ok && !o.message) o.message = '请求未完成（状态 ' + r.status + '）。';
      o.ok = r.ok; return o;
    });
  }
  function setStatus(text, failed) {
    var s = document.getElementById('status'); if (!s) return;
    s.textContent = text; s.classList.toggle('failed', !!failed);
  }
  // Waits for a run; after a second says how long it has run and where it stands in the queue.
  function follow(job, onDone) {
    var started = Date.now();
    function poll() {
      get('/api/job/' + encodeURIComponent(job) + '?wait=1000').then(answer).then(function (o) {
        if (!o.ok) { setStatus(o.message, true); return; }
        if (o.state === 'done') { onDone(o); return; }
        if (o.state === 'failed' || o.state === 'cancelled') { setStatus(o.message, true); onDone(o); return; }
        var s = Math.round((Date.now() - started) / 1000);
        if (s >= 1) setStatus(o.position > 0 ? '排队等候中（前面还有 ' + (o.position - 1) + ' 个统计）… ' + s + ' 秒'
                                             : '正在统计… ' + s + ' 秒');
        poll();
      }, function () { setStatus('与服务器的连接中断，请刷新页面。', true); });
    }
    poll();
  }

  // the grid: colours from data attributes (no inline style), fixed columns kept at their place
  function dressTable(wrap) {
    wrap.querySelectorAll('[data-bg]').forEach(function (c) { c.style.backgroundColor = c.dataset.bg; });
    wrap.querySelectorAll('[data-fg]').forEach(function (c) { c.style.color = c.dataset.fg; });
    var table = wrap.querySelector('table.grid'); if (!table) return;
    var head = table.tHead;
    if (head) {
      var top = 0;
      Array.prototype.forEach.call(head.rows, function (row) {
        Array.prototype.forEach.call(row.cells, function (c) { c.style.top = top + 'px'; });
        top += row.getBoundingClientRect().height;
      });
    }
    var fixed = parseInt(table.dataset.fixedCols || '0', 10);
    if (fixed > 1) {
      var first = table.tBodies[0] && table.tBodies[0].rows[0];
      if (first) {
        var lefts = [], left = 0;
        for (var i = 0; i < fixed && i < first.cells.length; i++) { lefts.push(left); left += first.cells[i].getBoundingClientRect().width; }
        table.querySelectorAll('[data-fc]').forEach(function (c) { c.style.left = (lefts[+c.dataset.fc] || 0) + 'px'; });
      }
    }
  }

  var palette = ['#4472c4', '#ed7d31', '#a5a5a5', '#ffc000', '#5b9bd5', '#70ad47'];
  function drawChart(box, chart) {
    box.textContent = '';
    if (!chart || !chart.panels || !chart.panels.length || typeof Chart === 'undefined') { box.hidden = true; return; }
    box.hidden = false;
    chart.panels.forEach(function (p) {
      var holder = document.createElement('div'); holder.className = 'chart';
      if (p.horizontal) holder.style.height = Math.max(320, 28 * p.labels.length + 80) + 'px';
      var canvas = document.createElement('canvas'); holder.appendChild(canvas); box.appendChild(holder);
      var sets = p.series.map(function (s, i) {
        var c = s.color && s.color !== '#000000' ? s.color : palette[i % palette.length];
        return { label: s.name, data: s.values, backgroundColor: c, borderColor: c, type: s.line ? 'line' : 'bar', spanGaps: false };
      });
      new Chart(canvas, { type: 'bar', data: { labels: p.labels, datasets: sets },
        options: { responsive: true, maintainAspectRatio: false, indexAxis: p.horizontal ? 'y' : 'x', animation: false,
          plugins: { title: { display: !!p.title, text: p.title } },
          scales: { x: { stacked: p.stacked }, y: { stacked: p.stacked, title: { display: !!p.valueTitle, text: p.valueTitle } } } } });
    });
  }

  function reportPage(wrap) {
    var form = document.getElementById('params');
    var all = document.getElementById('all');
    function boxes(scope) { return Array.prototype.slice.call((scope || form).querySelectorAll('input[name="p"]')); }
    function sync() {
      var ticked = boxes().filter(function (b) { return b.checked; }).length;
      document.getElementById('ticked').textContent = ticked;
      all.checked = ticked > 0 && ticked === boxes().length;
      form.querySelectorAll('fieldset.group').forEach(function (g) {
        var bs = boxes(g); g.querySelector('.all-group').checked = bs.length > 0 && bs.every(function (b) { return b.checked; });
      });
    }
    all.addEventListener('change', function () { boxes().forEach(function (b) { b.checked = all.checked; }); sync(); });
    form.querySelectorAll('fieldset.group').forEach(function (g) {
      g.querySelector('.all-group').addEventListener('change', function (e) { boxes(g).forEach(function (b) { b.checked = e.target.checked; }); sync(); });
    });
    boxes().forEach(function (b) { b.addEventListener('change', sync); });
    sync();
    form.addEventListener('submit', function (e) {
      if (!boxes().some(function (b) { return b.checked; })) { e.preventDefault(); setStatus('请选择管理处！', true); return; }
      var run = document.createElement('input'); run.type = 'hidden'; run.name = 'run'; run.value = '1'; form.appendChild(run);
    });
    if (wrap.dataset.run !== '1') return;
    var report = wrap.dataset.report, query = wrap.dataset.query;
    setStatus('正在统计…');
    post('/api/run', 'report=' + encodeURIComponent(report) + (query ? '&' + query : '')).then(answer).then(function (o) {
      if (!o.ok) { setStatus(o.message, true); return; }
      (o.state === 'done' ? function (f) { f(o); } : function (f) { follow(o.job, f); })(function (s) {
        if (s.state !== 'done') return;
        get('/api/job/' + o.job + '/table').then(function (r) { return r.text(); }).then(function (html) {
          wrap.innerHTML = html; dressTable(wrap); setStatus('');
          document.getElementById('downloads').hidden = false;
          wrap.dataset.done = '1';
          // figures that may have lines behind them: the server decides, the page only marks non-zero amounts
          wrap.querySelectorAll('td.r[data-c]').forEach(function (c) {
            var v = parseFloat(c.textContent.replace(/,/g, '')); if (v && isFinite(v)) c.classList.add('drill'); });
          wrap.addEventListener('click', function (e) {
            var cell = e.target.closest('td[data-c]'); if (!cell) return;
            wrap.querySelectorAll('tr.picked').forEach(function (r) { r.classList.remove('picked'); });
            cell.parentNode.classList.add('picked');
            get('/api/job/' + o.job + '/detail?r=' + cell.dataset.r + '&c=' + cell.dataset.c).then(function (r) {
              var box = document.getElementById('detail');
              if (r.status === 204) { box.hidden = true; return; }
              return r.text().then(function (t) {
                if (!r.ok) { setStatus(JSON.parse(t).message, true); return; }
                box.innerHTML = '<div class="table-wrap">' + t + '</div>'; box.hidden = false; dressTable(box);
              });
            });
          });
        });
        get('/api/job/' + o.job + '/chart').then(answer).then(function (c) { drawChart(document.getElementById('chart'), c); });
      });
    }, function () { setStatus('与服务器的连接中断，请刷新页面。', true); });
  }

  function dashboard(box) {
    setStatus('正在统计…');
    post('/api/dashboard', '').then(answer).then(function (o) {
      if (!o.ok) { setStatus(o.message, true); return; }
      var left = o.runs.length;
      o.runs.forEach(function (run) {
        var card = box.querySelector('[data-card="' + run.card + '"]'); if (!card) return;
        var figure = card.querySelector('.figure'); figure.href = run.link;
        if (!run.job) { figure.textContent = run.message || ''; if (--left === 0) setStatus(''); return; }
        follow(run.job, function (s) {
          if (--left === 0 && s.state === 'done') setStatus('');
          if (s.state !== 'done') { figure.textContent = '—'; card.querySelector('h2').title = s.message; return; }
          get('/api/job/' + run.job + '/figures').then(answer).then(function (f) { fillCard(run.card, card, f, run.link); });
        });
      });
    });
  }
  function cell(row, text, cls) { var td = row.insertCell(); td.textContent = text; if (cls) td.className = cls; }
  function fillCard(name, card, f, link) {
    var figure = card.querySelector('.figure'), sub = card.querySelector('.sub');
    if (name === 'ledger') { figure.textContent = f.rate || '—'; sub.textContent = '应收 ' + f.billed + ' · 实收 ' + f.received; }
    if (name === 'unreceived') {
      figure.textContent = f.propertyFee;
      var t = card.querySelector('.ageing');
      f.ageing.forEach(function (a) { var r = t.insertRow(); cell(r, a.group + ' ' + a.title); cell(r, a.value, 'v'); });
    }
    if (name === 'reminders') { figure.textContent = f.customers + ' 户'; sub.textContent = '截至本月，欠费满 3 个月'; }
    if (name === 'arrears') {
      figure.textContent = f.totals.length ? f.totals[f.totals.length - 1] : '—';
      if (typeof Chart !== 'undefined')
        new Chart(card.querySelector('canvas'), { type: 'line', data: { labels: f.months,
          datasets: [{ label: '欠费合计', data: f.totals.map(function (v) { return parseFloat(String(v).replace(/,/g, '')); }),
                       borderColor: '#1f4e79', backgroundColor: '#1f4e79' }] },
          options: { responsive: true, maintainAspectRatio: false, animation: false } });
      var ol = card.querySelector('.top');
      f.top.forEach(function (p) {
        var li = document.createElement('li'); var a = document.createElement('a');
        a.href = link + '&p=' + encodeURIComponent(p.code); a.textContent = p.name;
        var v = document.createElement('span'); v.textContent = p.value; li.appendChild(a); li.appendChild(v); ol.appendChild(li);
      });
    }
    card.dataset.done = '1';
  }

  document.addEventListener('DOMContentLoaded', function () {
    var wrap = document.getElementById('table'); if (wrap) reportPage(wrap);
    var box = document.getElementById('dashboard'); if (box) dashboard(box);
  });
})();
