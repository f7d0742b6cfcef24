#pragma once
// The menu's queue of script texts run later: each text waits its turn, and an
// entry with a wait holds everything behind it for that long once it reached
// the head. The wait markers only hold the queue; they are never run.
//
// A queued text runs as a script call of its own, with bounds of its own, so a
// text that queues texts (itself, say) would grow the queue without end: the
// queue holds at most kMaxCommands entries and kMaxTextBytes of text, and one
// update runs at most kMaxRunsPerUpdate texts, the rest waiting for the next.
#include <cstddef>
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
  /// Receives the report of a refused command (the menu's error log unless a test says otherwise).
  using Reporter = std::function<void(const std::string&)>;

  /// Waiting entries the queue holds at most; the sample menu queues two at a time.
  static constexpr size_t kMaxCommands = 1024;
  /// Bytes of text the waiting entries hold at most (the sample's texts are under 30 bytes).
  static constexpr size_t kMaxTextBytes = size_t{1} << 20;
  /// Texts one update runs at most; the sample's run one at a time.
  static constexpr int kMaxRunsPerUpdate = 32;

  /// The queue the menu and its script share.
  static CommandManager& get();
  CommandManager();

  /// Queues text with a wait in seconds, unless the last queued text is the same; false when
  /// the queue is full (reported once, naming the script's place, until the queue empties).
  bool appendCommand(const std::string& text, float wait);
  /// Empties the queue.
  void clearCommands();
  /// Runs the texts whose turn has come at time `now` (seconds).
  void update(float now);
  /// The update the menu makes once per frame, on the clock's time (which runs over the level's pause).
  void update();
  /// Where texts run (the menu script unless a test says otherwise).
  void setRunner(Runner runner) { runner_ = std::move(runner); }
  /// Where a refusal is reported (null: the menu's error log).
  void setReporter(Reporter reporter) { reporter_ = std::move(reporter); }

  const std::vector<TCommand>& getCommands() const { return commands; }
  /// Bytes of text the waiting entries hold.
  size_t getTextBytes() const { return textBytes_; }

 private:
  static bool isWaitMarker(const std::string& text);
  void removeHead();
  void refuse(const std::string& text);
  std::vector<TCommand> commands;
  std::vector<std::string> toRun_;
  size_t textBytes_ = 0;
  bool refusalReported_ = false;
  Runner runner_;
  Reporter reporter_;
};
