#!/usr/bin/env bash
# Makes again the pictures of the user guide (docs/guide.md) and the README from the real client: runs the end-to-end suite
# under Xvfb on a fresh demo database (scripts/screenshots.sh) and copies the windows the guide shows into
# docs/images under the names the guide uses. docs/images is replaced only when the suite passed and every
# picture was made.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
shots="$(mktemp -d)"
trap 'rm -rf "$shots"' EXIT

# picture made by the suite -> name in docs/images
pictures=(
  "login.png                              login.png"
  "login-posts.png                        login-posts.png"
  "1001-main.png                          main.png"
  "1003-frm运营信息录入.png               operations-entry.png"
  "1001-frm管理处设置.png                 project-editor.png"
  "1001-frm项目分类设置.png               code-table.png"
  "1001-frm收费项目集合设置.png           charge-item-sets.png"
  "1001-frm运营信息统计-run.png           report-list.png"
  "1001-frm项目经营台账-run.png           report-ledger.png"
  "1001-frm项目未收款明细表-run.png       report-unreceived.png"
  "1001-drilldown.png                     report-unreceived-detail.png"
  "1001-frm项目未收款明细表-chart.png     chart-unreceived.png"
  "1001-frm项目经营台账-chart.png         chart-ledger.png"
)

if ! bash "$here/scripts/screenshots.sh" "$shots"; then
  echo "guide-screenshots: the end-to-end suite failed; docs/images left as it was" >&2
  exit 1
fi
staged="$shots/.guide"
mkdir -p "$staged"
for entry in "${pictures[@]}"; do
  read -r from to <<<"$entry"
  if [ ! -s "$shots/$from" ]; then
    echo "guide-screenshots: the suite made no $from; docs/images left as it was" >&2
    exit 1
  fi
  cp "$shots/$from" "$staged/$to"
done
rm -rf "$here/docs/images"
mkdir -p "$here/docs/images"
cp "$staged"/*.png "$here/docs/images/"
echo "guide-screenshots: ${#pictures[@]} pictures in docs/images ($(du -sh "$here/docs/images" | cut -f1))"
