/*
 * Keeps the process-wide login values and the audit flag as function-local statics.
 */
#include "login/LoginState.h"

namespace login {

LoginState &loginState()
{
    static LoginState s;
    return s;
}

bool &SpecialAuditAllowed()
{
    static bool allowed = false;
    return allowed;
}

} // namespace login
