#pragma once
// Login checks against the employee file, without any window: the login window uses them, and so can a
// command-line tool that has to check a login the way the login window does. Every function runs on
// MainConnection and throws db::DbError when a statement fails.
#include "login/LoginState.h"

#include <QVector>

namespace db { class Connection; }

namespace login {

// One post the employee may log in with: the ten texts as read (not yet trimmed) and the main-post flag.
struct PostChoice {
    LoginState values;
    bool mainPost = false;
    // "部门名称 岗位名称(主要)" or "(兼职)", as the post list shows it.
    QString entryText() const;
};

// VB's Trim: removes blanks (spaces) at both ends, nothing else.
QString trimBlanks(const QString &s);

// The values a taken post gives, each trimmed.
LoginState takePostValues(const PostChoice &choice);

enum class CredentialCheck {
    SuperUser,      // the built-in super user
    WrongPassword,  // no employee with this number and password
    NoPost,         // right password, but no current post
    Posts           // right password and at least one current post
};

struct CredentialResult {
    CredentialCheck outcome = CredentialCheck::WrongPassword;
    QVector<PostChoice> posts;   // filled for Posts
};

class LoginService {
public:
    // Employee number as typed (not trimmed); the password is trimmed before the comparison.
    static bool passwordMatches(const QString &employeeNo, const QString &password);
    // The employee's current posts: employee not left, assignment not ended. Employee number as typed.
    static QVector<PostChoice> currentPosts(const QString &employeeNo);
    // The checks of a login after the connection is open: super user, password, posts.
    static CredentialResult check(const QString &user, const QString &password);
    // True when the login's employee exists without a leaving date and currently holds its post in its
    // department. The super-user marker never does.
    static bool holdsPost(const LoginState &state);

    // The same on a connection of the caller's (a server that checks logins on several threads).
    static bool passwordMatches(db::Connection &c, const QString &employeeNo, const QString &password);
    static QVector<PostChoice> currentPosts(db::Connection &c, const QString &employeeNo);
    static CredentialResult check(db::Connection &c, const QString &user, const QString &password);
    static bool holdsPost(db::Connection &c, const LoginState &state);
};

} // namespace login
