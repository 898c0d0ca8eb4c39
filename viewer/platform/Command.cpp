/*
 * Commands are UINT ids kept as a property on each QAction. A CommandMap answers an id from exact
 * handlers before ranges, and from update rules before enabling any id it can run. UpdateCommandUI
 * asks the target once per id-bearing item and writes the result onto the action, while
 * ExecuteCommand sends the same id with no CmdUI, which means run it.
 */
#include "platform/Command.h"

#include <QAction>
#include <QMenu>

namespace platform
{

namespace
{
CommandTarget* g_appTarget = nullptr;
constexpr const char* kCommandIdProperty = "quorvelCommandId";
} // namespace

void CmdUI::Apply() const
{
    if (!m_action)
        return;
    m_action->setEnabled(m_enabled);
    // Checkability is only ever switched on: a rule that checks a plain action makes it checkable,
    // and a later unchecked state leaves it checkable.
    if (m_checked && !m_action->isCheckable())
        m_action->setCheckable(true);
    if (m_action->isCheckable())
        m_action->setChecked(m_checked);
}

void CommandMap::On(UINT id, Handler handler)
{
    m_handlers[id] = std::move(handler);
}

void CommandMap::OnRange(UINT first, UINT last, RangeHandler handler)
{
    // Keyed by the first id, so a second range with the same first replaces the earlier one;
    // overlapping ranges with different firsts both stay, and lookups take the one with the lowest
    // first.
    m_ranges[first] = { last, std::move(handler) };
}

void CommandMap::OnUpdate(UINT id, UpdateRule rule)
{
    m_rules[id] = std::move(rule);
}

bool CommandMap::HasHandler(UINT id) const
{
    if (m_handlers.count(id))
        return true;
    for (const auto& [first, range] : m_ranges) {
        if (id >= first && id <= range.first)
            return true;
    }
    return false;
}

bool CommandMap::HasUpdateRule(UINT id) const
{
    return m_rules.count(id) != 0;
}

BOOL CommandMap::Execute(UINT id) const
{
    // An exact handler wins over any range that also covers id.
    if (auto it = m_handlers.find(id); it != m_handlers.end()) {
        it->second();
        return TRUE;
    }
    for (const auto& [first, range] : m_ranges) {
        if (id >= first && id <= range.first) {
            range.second(id);
            return TRUE;
        }
    }
    return FALSE;
}

BOOL CommandMap::Update(CmdUI& ui) const
{
    if (auto it = m_rules.find(ui.GetID()); it != m_rules.end()) {
        it->second(ui);
        return TRUE;
    }
    if (HasHandler(ui.GetID())) {
        ui.Enable(TRUE);
        return TRUE;
    }
    return FALSE;
}

BOOL CommandTarget::OnCmdMsg(UINT id, CmdUI* ui)
{
    return ui ? m_commands.Update(*ui) : m_commands.Execute(id);
}

void SetApplicationCommandTarget(CommandTarget* target)
{
    g_appTarget = target;
}

CommandTarget* ApplicationCommandTarget()
{
    return g_appTarget;
}

QAction* AddCommand(QMenu* menu, UINT id, const QString& text)
{
    QAction* action = menu->addAction(text);
    action->setProperty(kCommandIdProperty, id);
    return action;
}

UINT CommandId(const QAction* action)
{
    return action ? action->property(kCommandIdProperty).toUInt() : 0;
}

QAction* FindCommand(const QMenu* menu, UINT id)
{
    if (!menu)
        return nullptr;
    for (QAction* action : menu->actions()) {
        if (CommandId(action) == id)
            return action;
        if (QAction* found = FindCommand(action->menu(), id))
            return found;
    }
    return nullptr;
}

void UpdateCommandUI(QMenu* menu, CommandTarget* target)
{
    if (!menu)
        return;
    for (QAction* action : menu->actions()) {
        const UINT id = CommandId(action);
        if (id == 0)
            continue;
        CmdUI ui(id, action);
        if (!target || !target->OnCmdMsg(id, &ui))
            ui.Enable(FALSE);
        // Applied also when the rule never called SetCheck, so a checkable item ends up unchecked
        // unless its rule checks it on every update.
        ui.Apply();
    }
}

BOOL ExecuteCommand(const QAction* action, CommandTarget* target)
{
    const UINT id = CommandId(action);
    if (id == 0 || !target)
        return FALSE;
    return target->OnCmdMsg(id, nullptr);
}

} // namespace platform
