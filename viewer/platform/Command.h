#pragma once
// Menu commands: a command is a number. A window or view that answers commands is a
// CommandTarget with a map from ids to handlers and update rules. The frame routes a command to
// the active view first, then to itself, then to the application; before a menu shows, the same
// route runs each item's update rule, which may enable, disable or check it. An item whose
// command nobody answers is disabled.

#include "platform/WinTypes.h"

#include <QString>

#include <functional>
#include <map>

class QAction;
class QMenu;

namespace platform
{

// The state an update rule sets for one menu item.
class CmdUI
{
public:
    explicit CmdUI(UINT id, QAction* action = nullptr)
        : m_nID(id)
        , m_action(action)
    {
    }

    UINT GetID() const { return m_nID; }
    void Enable(BOOL on = TRUE) { m_enabled = on != FALSE; }
    // 0 unchecked, 1 checked.
    void SetCheck(int check = 1) { m_checked = check != 0; }
    bool IsEnabled() const { return m_enabled; }
    bool IsChecked() const { return m_checked; }
    QAction* GetAction() const { return m_action; }

    // Copies the state to the menu item.
    void Apply() const;

private:
    UINT m_nID;
    QAction* m_action;
    bool m_enabled = true;
    bool m_checked = false;
};

// Handlers and update rules by command id.
class CommandMap
{
public:
    using Handler = std::function<void()>;
    using RangeHandler = std::function<void(UINT id)>;
    using UpdateRule = std::function<void(CmdUI& ui)>;

    void On(UINT id, Handler handler);
    // Every id from first to last, inclusive; the handler gets the id.
    void OnRange(UINT first, UINT last, RangeHandler handler);
    void OnUpdate(UINT id, UpdateRule rule);

    bool HasHandler(UINT id) const;
    bool HasUpdateRule(UINT id) const;
    // Runs the handler; FALSE when this map has none for id.
    BOOL Execute(UINT id) const;
    // Runs the update rule, or enables an item that has only a handler; FALSE when this map
    // knows nothing of id.
    BOOL Update(CmdUI& ui) const;

private:
    std::map<UINT, Handler> m_handlers;
    std::map<UINT, std::pair<UINT, RangeHandler>> m_ranges; // by first id
    std::map<UINT, UpdateRule> m_rules;
};

class CommandTarget
{
public:
    virtual ~CommandTarget() = default;

    // With ui null: run the command. With ui: run its update rule. TRUE when answered here or
    // further along this target's route.
    virtual BOOL OnCmdMsg(UINT id, CmdUI* ui);

    CommandMap& Commands() { return m_commands; }
    const CommandMap& Commands() const { return m_commands; }

private:
    CommandMap m_commands;
};

// The last stop of every frame's route (the application object); null for none.
void SetApplicationCommandTarget(CommandTarget* target);
CommandTarget* ApplicationCommandTarget();

// A menu item that sends command id.
QAction* AddCommand(QMenu* menu, UINT id, const QString& text);
// The command id of a menu item, 0 for none (separators, popups).
UINT CommandId(const QAction* action);
// The item of id in menu or its popups, or null.
QAction* FindCommand(const QMenu* menu, UINT id);

// Runs the update rules of menu's own items through target (items of its popups are updated
// when those open). A null target disables every command item.
void UpdateCommandUI(QMenu* menu, CommandTarget* target);
// Routes the command of a chosen item to target; FALSE when the item has no id or nobody
// answered it.
BOOL ExecuteCommand(const QAction* action, CommandTarget* target);

} // namespace platform
