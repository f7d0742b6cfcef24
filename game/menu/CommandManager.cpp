#include "game/menu/CommandManager.h"

#include "game/core/GameTimer.h"
#include "game/menu/MenuScriptManager.h"

CommandManager& CommandManager::get() {
  static CommandManager* const instance = new CommandManager;  // never destroyed: see Singleton.h
  return *instance;
}

CommandManager::CommandManager() { commands.reserve(150); }

bool CommandManager::isWaitMarker(const std::string& text) { return text == "cm:wait()" || text == "cm:wait( )"; }

void CommandManager::appendCommand(const std::string& text, float wait) {
  if (!commands.empty() && commands.back().text == text) return;
  TCommand entry;
  entry.text = text;
  entry.wait = wait;
  commands.push_back(entry);
}

void CommandManager::clearCommands() { commands.clear(); }

void CommandManager::update() { update(GameTimer::get().getTime()); }

void CommandManager::update(float now) {
  if (commands.empty()) return;
  toRun_.clear();
  while (!commands.empty()) {
    TCommand& head = commands.front();
    if (head.wait == 0.0f) {
      if (!isWaitMarker(head.text)) toRun_.push_back(head.text);
      commands.erase(commands.begin());
      continue;
    }
    if (!head.started) {
      head.startTime = now;
      head.started = true;
      if (!isWaitMarker(head.text)) toRun_.push_back(head.text);
      break;
    }
    if (now - head.startTime >= head.wait) {
      commands.erase(commands.begin());
      continue;
    }
    return;
  }
  // The entries are gone before their texts run, so a text may queue or clear freely.
  std::vector<std::string> run;
  run.swap(toRun_);
  for (const std::string& text : run) {
    if (runner_)
      runner_(text);
    else
      MenuScriptManager::get().doString(text);
  }
  run.clear();
  if (toRun_.empty()) toRun_.swap(run);  // keep the buffer's room for the next update
}
