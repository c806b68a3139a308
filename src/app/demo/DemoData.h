#pragma once
#include <QString>

namespace demo {
// Creates a fresh embedded database at path with believable demo data.
void createDemoDatabase(const QString &path);
}
