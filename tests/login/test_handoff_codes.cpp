// The hand-off check compares the post and department it was given with the employee's current posts
// as the server compares codes: letter case, the width of letters and digits and trailing blanks do
// not count; leading blanks and other characters do.
#include "OrgFixture.h"
#include "TestDb.h"

#include "login/LoginService.h"

#include <gtest/gtest.h>

using namespace login;

TEST(HandoffCodes, PostAndDepartmentCompareAsTheServerDoes)
{
    testing_support::TestDb db;
    testing_support::seedOrganisation(db);
    const struct {
        const char *employee, *dept, *post;
        bool holds;
    } cases[] = {
        {"E002", "D02", "P02", true},
        {"E002", "d02", "p02", true},        // letter case
        {"E002", "D02  ", "P02 ", true},     // trailing blanks
        {"E002", "Ｄ０２", "Ｐ02", true},    // full-width letters and digits
        {"E002", "D01", "P01", true},        // the other post
        {"E002", " D02", "P02", false},      // a leading blank counts
        {"E002", "D02", "P0 2", false},
        {"E002", "D01", "P02", false},       // post of another department
        {"E001", "D02", "P02", false},       // not this employee's post
        {"E003", "D01", "P01", false},       // left the company
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.employee) + " " + c.dept + " " + c.post);
        LoginState s;
        s.EmployeeNo = QString::fromUtf8(c.employee);
        s.DeptCode = QString::fromUtf8(c.dept);
        s.PostCode = QString::fromUtf8(c.post);
        EXPECT_EQ(LoginService::holdsPost(s), c.holds);
    }
}
