#pragma once
// The department picker's tree as a list of nodes, worked out without widgets.
#include "editors/ProjectEditorStore.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QVector>

namespace editors {

struct DepartmentNode {
    QString key;       // "$" + code
    QString text;      // code + " " + name
    QString parentKey; // empty for a top-level node
    int image;         // 1 top level, 2 child
};

// Builds the nodes in the order they are added: every department without a parent at the top,
// each followed depth first by the departments below it. A department whose parent is not in the
// list never appears, nor does anything below it. A department listed twice is added once (its
// first place wins), which also ends any loop in the parent chain.
class DepartmentTreeBuilder {
public:
    explicit DepartmentTreeBuilder(const QVector<Department> &departments);

    QVector<DepartmentNode> BuildDepartmentTree();

private:
    void AddChildDepartments(const QString &parentCode);
    void add(const Department &d, const QString &parentKey);

    const QVector<Department> &m_list;
    QHash<QString, QVector<int>> m_children; // parent code -> list positions, in list order
    QSet<QString> m_keys;
    QVector<DepartmentNode> m_nodes;
};

} // namespace editors
