/*
 * Turns a flat department list into tree nodes: top-level departments first, each followed depth
 * first by its descendants. The constructor indexes child positions by parent code once.
 * BuildDepartmentTree walks the roots and recurses through AddChildDepartments. add records each
 * node's key, so a repeat or a cycle is skipped. m_list is held by reference, so the vector must
 * outlive the builder.
 */
#include "editors/ProjectEditorTree.h"

namespace editors {

DepartmentTreeBuilder::DepartmentTreeBuilder(const QVector<Department> &departments) : m_list(departments)
{
    for (int i = 0; i < m_list.size(); ++i)
        if (!m_list.at(i).parentCode.isEmpty())
            m_children[m_list.at(i).parentCode].append(i);
}

QVector<DepartmentNode> DepartmentTreeBuilder::BuildDepartmentTree()
{
    m_nodes.clear();
    m_keys.clear();
    for (const Department &d : m_list) {
        // The lookup uses the same "$" prefix that add stores, so a root already emitted is not
        // added a second time.
        if (!d.parentCode.isEmpty() || m_keys.contains(QLatin1Char('$') + d.code))
            continue;
        add(d, QString());
        AddChildDepartments(d.code);
    }
    return m_nodes;
}

void DepartmentTreeBuilder::AddChildDepartments(const QString &parentCode)
{
    const auto it = m_children.constFind(parentCode);
    if (it == m_children.constEnd())
        return;
    for (int i : *it) {
        const Department &d = m_list.at(i);
        if (m_keys.contains(QLatin1Char('$') + d.code))
            continue; // listed twice, or a loop back up the chain
        add(d, QLatin1Char('$') + parentCode);
        AddChildDepartments(d.code);
    }
}

void DepartmentTreeBuilder::add(const Department &d, const QString &parentKey)
{
    DepartmentNode n{QLatin1Char('$') + d.code, d.code + QLatin1Char(' ') + d.name, parentKey,
                     parentKey.isEmpty() ? 1 : 2};
    m_keys.insert(n.key);
    m_nodes.append(n);
}

} // namespace editors
