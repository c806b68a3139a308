#include "demo/DemoData.h"

#include "db/Schema.h"

namespace demo {
void createDemoDatabase(const QString &path)
{
    db::createEmbeddedDatabase(path);
}
}
