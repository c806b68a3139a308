/*
 * Stands in for the dialog service while alive. Each call appends a Shown record, and the answer
 * comes from the front of the matching queue, with a fixed fallback when that queue is empty. Each
 * instance restores the service it replaced, so nested instances must be destroyed in reverse
 * order.
 */
#include "ScriptedDialogs.h"

namespace testing_support {

ScriptedDialogs::ScriptedDialogs() : m_previous(ui::setDialogs(this)) {}

ScriptedDialogs::~ScriptedDialogs()
{
    ui::setDialogs(m_previous);
}

void ScriptedDialogs::message(const QString &text, const QString &title, ui::Icon icon)
{
    shown.append({Shown::Message, text, title, icon});
}

bool ScriptedDialogs::question(const QString &text, const QString &title, ui::Icon icon, ui::Answer defaultAnswer)
{
    shown.append({Shown::Question, text, title, icon, defaultAnswer});
    return answers.isEmpty() ? false : answers.dequeue();
}

ui::Answer ScriptedDialogs::questionYesNoCancel(const QString &text, const QString &title, ui::Icon icon)
{
    shown.append({Shown::ThreeWayQuestion, text, title, icon});
    return threeWayAnswers.isEmpty() ? ui::Answer::No : threeWayAnswers.dequeue();
}

QString ScriptedDialogs::saveFileName(const QString &defaultName, const QString &filter, const QString &title)
{
    shown.append({Shown::Save, defaultName, title, ui::Icon::None});
    // The save dialog's default name is recorded as the Shown text; messages() leaves these
    // entries out.
    lastSaveDefault = defaultName;
    lastSaveFilter = filter;
    return saveNames.isEmpty() ? QString() : saveNames.dequeue();
}

QStringList ScriptedDialogs::messages() const
{
    QStringList l;
    for (const Shown &s : shown)
        if (s.kind != Shown::Save)
            l << s.text;
    return l;
}

} // namespace testing_support
