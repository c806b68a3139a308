#pragma once
// A small organisation in a fresh embedded database, and the settings pointing at it, so that a press of
// OK (which connects from the settings) reaches the same database.
#include "TestDb.h"

#include "login/LoginState.h"

#include <QString>

namespace testing_support {

// Employees:
//  E001 / abc   张三  one post: 工程部 主管 (main); some texts stored with blanks around them
//  E002 / pw2   李四  two posts: 工程部 主管 (main), 青岚湾管理处 专员 (secondary)
//  E003 / pw3   王五  left the company, assignment still open
//  E004 / pw4   赵六  assignment ended
//  " E005 " / pw5     employee number stored with blanks, one post
//  O'Brien / it's     one post
//  E006 / (empty)     one post
void seedOrganisation(const TestDb &db);

// Per-user settings that make ConnectToDatabase("", "") open the given database.
void pointSettingsAt(const TestDb &db);

// The password of the built-in super user (the test has to type it).
QString superUserPassword();

} // namespace testing_support
