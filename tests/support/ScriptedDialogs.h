#pragma once
// A dialog service for tests: records every message and question, answers from queues set in advance.
#include "ui/Dialogs.h"

#include <QQueue>
#include <QStringList>

namespace testing_support {

struct Shown {
    enum Kind { Message, Question, Save, ThreeWayQuestion } kind;
    QString text;
    QString title;
    ui::Icon icon;
    ui::Answer defaultAnswer = ui::Answer::Yes;   // the button Enter presses (questions)
};

class ScriptedDialogs : public ui::Dialogs {
public:
    ScriptedDialogs();   // installs itself
    ~ScriptedDialogs() override; // restores the previous service

    void message(const QString &text, const QString &title, ui::Icon icon) override;
    bool question(const QString &text, const QString &title, ui::Icon icon, ui::Answer defaultAnswer) override;
    ui::Answer questionYesNoCancel(const QString &text, const QString &title, ui::Icon icon) override;
    QString saveFileName(const QString &defaultName, const QString &filter, const QString &title) override;

    // Answers for the coming questions (default when empty: No) and save dialogs (default: cancel).
    QQueue<bool> answers;
    QQueue<QString> saveNames;
    // Answers for the coming 是/否/取消 questions (default when empty: 否, the change is dropped).
    QQueue<ui::Answer> threeWayAnswers;

    QList<Shown> shown;
    QStringList messages() const; // texts of messages and questions, in order
    QString lastText() const { return shown.isEmpty() ? QString() : shown.last().text; }
    QString lastSaveDefault, lastSaveFilter;
    void clear() { shown.clear(); }

private:
    ui::Dialogs *m_previous;
};

} // namespace testing_support
