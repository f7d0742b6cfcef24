#pragma once
// The menu's queue of script texts run later: each text waits its turn, and an
// entry with a wait holds everything behind it for that long once it reached
// the head. The wait markers only hold the queue; they are never run.
#include <functional>
#include <string>
#include <vector>

class CommandManager {
 public:
  struct TCommand {
    std::string text;
    float startTime = 0.0f;
    float wait = 0.0f;
    bool started = false;
  };
  /// Runs one text in the menu script.
  using Runner = std::function<void(const std::string&)>;

  /// The queue the menu and its script share.
  static CommandManager& get();
  CommandManager();

  /// Queues text with a wait in seconds, unless the last queued text is the same.
  void appendCommand(const std::string& text, float wait);
  /// Empties the queue.
  void clearCommands();
  /// Runs the texts whose turn has come at game time `now` (seconds).
  void update(float now);
  /// The game-time update the menu makes once per frame.
  void update();
  /// Where texts run (the menu script unless a test says otherwise).
  void setRunner(Runner runner) { runner_ = std::move(runner); }

  const std::vector<TCommand>& getCommands() const { return commands; }

 private:
  static bool isWaitMarker(const std::string& text);
  std::vector<TCommand> commands;
  std::vector<std::string> toRun_;
  Runner runner_;
};
