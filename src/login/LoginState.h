#pragma once
// The ten process-wide login texts, and the special-audit flag kept beside them.
#include <QString>

namespace login {

struct LoginState {
    QString EmployeeNo, EmployeeName, DeptCode, DeptName, PostCode, PostName, DeptCategoryCode, DeptCategoryName,
        PostCategoryCode, PostCategoryName;
    void clear() { *this = LoginState(); }
};

// The values of the current login (set only by the login window or a launch hand-off).
LoginState &loginState();

// True when the login's department and post hold the special-audit right; set once when the main window loads.
bool &SpecialAuditAllowed();


} // namespace login
