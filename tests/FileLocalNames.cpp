// Finds file-local names that two source files of one library both define.
//
// The libraries compile as unity builds: a batch of a library's .cpp files is one
// translation unit, so two files that each define the same name in an anonymous
// namespace or as a namespace-scope `static` compile apart but not together, and
// only adding or removing a file decides whether they meet in a batch. This check
// reads every such name of every file and names both files of each pair.
//
// Usage: file_local_names <list file>
//   The list file has one line a unit: "<library>\t<path of a .cpp or .c file>", as the
//   configure step writes it (only the units CMake puts into unity batches).
// Exit status 0 when no library has a name twice, 1 when one has (each pair on
// standard error), 2 when the list or a file cannot be read.
#include <cctype>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Token {
  std::string text;
  int line;
};

bool isIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool isIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Splits source text into identifiers, numbers and one-character punctuation, leaving out
// comments, string and character literals (a literal becomes the token "\"") and
// preprocessor lines (with their continuations).
std::vector<Token> tokenize(const std::string& s) {
  std::vector<Token> out;
  int line = 1;
  bool lineStart = true;
  size_t i = 0;
  const size_t n = s.size();
  while (i < n) {
    const char c = s[i];
    if (c == '\n') {
      ++line;
      lineStart = true;
      ++i;
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
      ++i;
      continue;
    }
    if (c == '#' && lineStart) {
      while (i < n && s[i] != '\n') {
        if (s[i] == '\\' && i + 1 < n && s[i + 1] == '\n') {
          ++line;
          ++i;
        }
        ++i;
      }
      continue;
    }
    lineStart = false;
    if (c == '/' && i + 1 < n && s[i + 1] == '/') {
      while (i < n && s[i] != '\n') ++i;
      continue;
    }
    if (c == '/' && i + 1 < n && s[i + 1] == '*') {
      i += 2;
      while (i + 1 < n && !(s[i] == '*' && s[i + 1] == '/')) {
        if (s[i] == '\n') ++line;
        ++i;
      }
      i += 2;
      continue;
    }
    if (c == 'R' && i + 1 < n && s[i + 1] == '"') {
      // A raw string: R"delim( ... )delim"
      const size_t open = s.find('(', i + 2);
      if (open != std::string::npos) {
        const std::string close = ")" + s.substr(i + 2, open - i - 2) + "\"";
        const size_t end = s.find(close, open);
        const size_t stop = end == std::string::npos ? n : end + close.size();
        for (size_t k = i; k < stop; ++k) line += s[k] == '\n';
        out.push_back({"\"", line});
        i = stop;
        continue;
      }
    }
    if (c == '"' || c == '\'') {
      ++i;
      while (i < n && s[i] != c && s[i] != '\n') i += s[i] == '\\' ? 2 : 1;
      ++i;
      out.push_back({"\"", line});
      continue;
    }
    if (isIdentStart(c)) {
      const size_t start = i;
      while (i < n && isIdentChar(s[i])) ++i;
      out.push_back({s.substr(start, i - start), line});
      continue;
    }
    if (std::isdigit(static_cast<unsigned char>(c))) {
      // Digit separators (1'000) and exponents stay inside the number.
      while (i < n && (isIdentChar(s[i]) || s[i] == '.' || s[i] == '\'')) ++i;
      out.push_back({"0", line});
      continue;
    }
    if (c == ':' && i + 1 < n && s[i + 1] == ':') {
      out.push_back({"::", line});
      i += 2;
      continue;
    }
    out.push_back({std::string(1, c), line});
    ++i;
  }
  return out;
}

struct Definition {
  std::string name;
  int line;
};

// What a "{" opened, as far as declarations are concerned.
enum class Scope { Namespace, AnonymousNamespace, Other };

// The name a namespace-scope declaration or definition introduces, from its tokens up to
// its first "{" or ";" at nesting depth 0; empty when it introduces none worth comparing
// (a forward declaration of a type, a static_assert, an operator, a using-directive).
std::string declaredName(const std::vector<Token>& t, size_t begin, size_t end, bool endsInBody) {
  size_t i = begin;
  // template <...> heads
  while (i < end && t[i].text == "template") {
    ++i;
    int depth = 0;
    for (; i < end; ++i) {
      if (t[i].text == "<") ++depth;
      if (t[i].text == ">" && --depth == 0) {
        ++i;
        break;
      }
    }
  }
  if (i >= end) return {};
  const std::string& first = t[i].text;
  if (first == "static_assert" || first == "extern" || first == "friend") return {};
  if (first == "using") {
    if (i + 2 < end && t[i + 1].text != "namespace" && t[i + 2].text == "=") return t[i + 1].text;
    return {};
  }
  if (first == "typedef") {
    for (size_t k = end; k-- > i;)
      if (isIdentStart(t[k].text[0])) return t[k].text;
    return {};
  }
  // A type defined here (struct X { ... }); a bare forward declaration names nothing new.
  for (size_t k = i; k < end; ++k) {
    const std::string& w = t[k].text;
    if (w == "(" || w == "=") break;
    if (w == "struct" || w == "class" || w == "union" || w == "enum") {
      size_t m = k + 1;
      while (m < end && (t[m].text == "class" || t[m].text == "struct")) ++m;
      if (m < end && isIdentStart(t[m].text[0]) && endsInBody) return t[m].text;
      return {};
    }
  }
  // A function or a variable: the identifier before the first "(", "=", "[", "{", "," or
  // ";" outside angle brackets.
  int angle = 0;
  for (size_t k = i; k <= end && k < t.size(); ++k) {
    const std::string& w = t[k].text;
    if (w == "<" && k > i && isIdentStart(t[k - 1].text[0])) ++angle;
    if (w == ">" && angle > 0) --angle;
    if (angle > 0) continue;
    if (w == "(" || w == "=" || w == "[" || w == "{" || w == "," || w == ";") {
      if (k == i || !isIdentStart(t[k - 1].text[0])) return {};
      if (k >= 2 && t[k - 2].text == "operator") return {};
      if (t[k - 1].text == "operator") return {};
      return t[k - 1].text;
    }
  }
  return {};
}

// Every name the file defines in an anonymous namespace or as a namespace-scope static.
std::vector<Definition> fileLocalNames(const std::vector<Token>& t) {
  std::vector<Definition> out;
  std::vector<Scope> scopes;
  size_t statement = 0;  // first token of the statement under way at namespace scope
  bool named = false;    // its name has been taken already (a "{" inside it came first)
  bool function = false; // its body is a function's: the statement ends with the body
  auto atNamespaceScope = [&] {
    for (Scope s : scopes)
      if (s == Scope::Other) return false;
    return true;
  };
  auto fileLocal = [&](size_t from) {
    for (Scope s : scopes)
      if (s == Scope::AnonymousNamespace) return true;
    for (size_t k = from; k < t.size(); ++k) {
      if (t[k].text == "static") return true;
      if (t[k].text == "(" || t[k].text == "=" || t[k].text == "{" || t[k].text == ";") break;
    }
    return false;
  };
  auto take = [&](size_t end, bool endsInBody) {
    if (named || end <= statement) return;
    named = true;
    if (!fileLocal(statement)) return;
    const std::string name = declaredName(t, statement, end, endsInBody);
    if (!name.empty()) out.push_back({name, t[statement].line});
  };
  int parens = 0;
  std::vector<Scope> opened;  // what each "{" inside a statement at namespace scope opened
  for (size_t i = 0; i < t.size(); ++i) {
    const std::string& w = t[i].text;
    const bool ns = atNamespaceScope();
    if (w == "(") ++parens;
    if (w == ")" && parens > 0) --parens;
    if (w == "{") {
      if (ns && parens == 0 && t[statement].text == "namespace" && !named) {
        const bool anonymous = i == statement + 1;
        scopes.push_back(anonymous ? Scope::AnonymousNamespace : Scope::Namespace);
        statement = i + 1;
        named = false;
        continue;
      }
      if (ns && parens == 0 && t[statement].text == "extern" && i == statement + 2) {
        scopes.push_back(Scope::Namespace);  // extern "C" { ... }
        statement = i + 1;
        continue;
      }
      if (ns) {
        bool sawAssign = false, sawParen = false;
        for (size_t k = statement; k < i; ++k) {
          sawAssign |= t[k].text == "=";
          sawParen |= t[k].text == "(";
        }
        function = !named && sawParen && !sawAssign;
        take(i, true);
      }
      scopes.push_back(Scope::Other);
      continue;
    }
    if (w == "}") {
      if (scopes.empty()) continue;
      const Scope closed = scopes.back();
      scopes.pop_back();
      if (closed != Scope::Other || (atNamespaceScope() && function)) {
        statement = i + 1;
        named = false;
        function = false;
      }
      continue;
    }
    if (w == ";" && ns && parens == 0) {
      take(i, false);
      statement = i + 1;
      named = false;
      function = false;
    }
  }
  return out;
}

bool readFile(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  text = s.str();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <list of \"library<TAB>file\" lines>\n", argv[0]);
    return 2;
  }
  std::ifstream list(argv[1]);
  if (!list) {
    std::fprintf(stderr, "error: %s: cannot be read\n", argv[1]);
    return 2;
  }
  struct Where {
    std::string file;
    int line;
  };
  // library -> name -> the first file that defines it
  std::map<std::string, std::map<std::string, Where>> seen;
  std::set<std::string> reported;
  int clashes = 0;
  std::string row;
  while (std::getline(list, row)) {
    const size_t tab = row.find('\t');
    if (tab == std::string::npos) continue;
    const std::string library = row.substr(0, tab);
    const std::string file = row.substr(tab + 1);
    std::string text;
    if (!readFile(file, text)) {
      std::fprintf(stderr, "error: %s: cannot be read\n", file.c_str());
      return 2;
    }
    std::set<std::string> own;  // a name declared, then defined, in one file counts once
    for (const Definition& d : fileLocalNames(tokenize(text))) {
      if (!own.insert(d.name).second) continue;
      auto& names = seen[library];
      const auto found = names.find(d.name);
      if (found == names.end()) {
        names[d.name] = {file, d.line};
        continue;
      }
      if (!reported.insert(library + "\t" + d.name + "\t" + file).second) continue;
      std::fprintf(stderr,
                   "error: %s: the file-local name \"%s\" is defined in both %s:%d and %s:%d; "
                   "a unity batch holding both would not compile: rename one, or share one definition\n",
                   library.c_str(), d.name.c_str(), found->second.file.c_str(), found->second.line,
                   file.c_str(), d.line);
      ++clashes;
    }
  }
  if (clashes == 0) std::printf("no file-local name is defined twice in a library\n");
  return clashes == 0 ? 0 : 1;
}
