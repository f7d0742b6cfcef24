#pragma once
#include <istream>
#include <string>

#include "game/core/AttributeMap.h"

/// Base of every XML reader: drives Expat in push style and hands start tags,
/// text runs and end tags to the subclass, in document order, on the caller's thread.
class CXMLParser {
 public:
  CXMLParser() = default;
  /// Frees the error text.
  virtual ~CXMLParser() = default;

  /// Start of an element: its name as written and its attributes (valid only during the call).
  virtual void onStartElement(const std::string& elem, const AttributeMap& atts);
  /// A run of character data converted to 8-bit text; one text node may come in several runs.
  virtual void onText(const std::string& text);
  /// End of an element.
  virtual void onEndElement(const std::string& elem);

  /// Parses the file at path; false with "XML File <path> not found" when it cannot be opened,
  /// false with the parser's message when the document is malformed.
  bool xmlParseFile(const std::string& path);
  /// xmlParseFile, with a file that exists but does not read reported as one error,
  /// "<path>:<line>: <reason>; <fallback>" (fallback: what stands in for what was not read).
  /// A missing file is not reported: it is often the defaults' case, which the caller knows.
  bool xmlParseFileReporting(const std::string& path, const std::string& fallback);
  /// Parses the stream to its end in 8192-byte blocks; name (may be null) only appears in the error text.
  bool xmlParseStream(std::istream& in, const char* name);
  /// Text of the last failure; empty after a successful stream parse.
  const std::string& getErrorText() const { return errorText; }
  /// The parser's reason for the last malformed document, without place or name.
  const std::string& getErrorReason() const { return errorReason; }
  /// The line of the last malformed document's fault (0 when none).
  int getErrorLine() const { return errorLine; }

 protected:
  std::string errorText;  ///< Text of the last failure.
  std::string errorReason;  ///< The reason part of errorText for a malformed document.
  int errorLine = 0;  ///< The line of that fault.
};
