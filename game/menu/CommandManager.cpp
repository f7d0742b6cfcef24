#include "game/menu/CommandManager.h"

#include <cstdio>

#include "game/core/GameTimer.h"
#include "game/core/Log.h"
#include "game/menu/MenuScriptManager.h"
#include "platform/base/StopSignals.h"

CommandManager& CommandManager::get() {
  static CommandManager* const instance = new CommandManager;  // never destroyed: see Singleton.h
  return *instance;
}

CommandManager::CommandManager() { commands.reserve(150); }

bool CommandManager::isWaitMarker(const std::string& text) { return text == "cm:wait()" || text == "cm:wait( )"; }

bool CommandManager::appendCommand(const std::string& text, float wait) {
  if (!commands.empty() && commands.back().text == text) return true;
  if (commands.size() >= kMaxCommands || text.size() > kMaxTextBytes - textBytes_) {
    refuse(text);
    return false;
  }
  TCommand entry;
  entry.text = text;
  entry.wait = wait;
  commands.push_back(std::move(entry));
  textBytes_ += text.size();
  return true;
}

void CommandManager::refuse(const std::string& text) {
  // Once until the queue has emptied: a text that queues itself refills it at every update.
  if (refusalReported_) return;
  refusalReported_ = true;
  std::string place;
  if (SLB::Script* script = MenuScriptManager::get().getScript()) place = script->where();
  char limits[96];
  std::snprintf(limits, sizeof limits, "%zu commands or %zu KB of text", kMaxCommands, kMaxTextBytes >> 10);
  const std::string shown = text.size() > 60 ? text.substr(0, 60) + "..." : text;
  const std::string message = (place.empty() ? std::string() : place + ": ") + "the command queue is full (" +
                              limits + "): \"" + shown +
                              "\" is refused, and so is every command queued before it empties";
  if (reporter_)
    reporter_(message);
  else
    Log::error("menu script: %s", message.c_str());
}

void CommandManager::removeHead() {
  textBytes_ -= commands.front().text.size();
  commands.erase(commands.begin());
}

void CommandManager::clearCommands() {
  commands.clear();
  textBytes_ = 0;
  refusalReported_ = false;
}

void CommandManager::update() { update(GameTimer::get().getClockTime()); }

void CommandManager::update(float now) {
  if (commands.empty()) {
    refusalReported_ = false;
    return;
  }
  toRun_.clear();
  // Collecting stops at the update's share of texts: the entries not reached stay queued.
  while (!commands.empty() && toRun_.size() < static_cast<size_t>(kMaxRunsPerUpdate)) {
    TCommand& head = commands.front();
    if (head.wait == 0.0f) {
      textBytes_ -= head.text.size();
      if (!isWaitMarker(head.text)) toRun_.push_back(std::move(head.text));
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
      removeHead();
      continue;
    }
    return;
  }
  if (commands.empty()) refusalReported_ = false;
  // The entries are gone before their texts run, so a text may queue or clear freely.
  std::vector<std::string> run;
  run.swap(toRun_);
  for (const std::string& text : run) {
    // Asked to end: the program quits after this frame; what is left would only be stopped.
    if (platform::stopRequested()) break;
    if (runner_)
      runner_(text);
    else
      MenuScriptManager::get().doString(text);
  }
  run.clear();
  if (toRun_.empty()) toRun_.swap(run);  // keep the buffer's room for the next update
}
