#include "game/core/CXMLParser.h"

#include <expat.h>

#include <cstdio>
#include <exception>
#include <fstream>

#include "game/core/Log.h"
#include "game/core/XmlText.h"

namespace {

constexpr int kBlockSize = 8192;

// Per-parse state handed to Expat as user data. An exception from a reader's
// callback must not unwind through Expat's C frames: it is caught, the parse
// stops there and the failure becomes the error text (the parse never throws).
struct ParseContext {
  CXMLParser* reader;
  XML_Parser parser;
  AttributeMap atts;
  std::string name;
  const char* file;  // the stream's name for the attributes' reports, may be null
  std::string failure;  // what() of a callback's exception, empty when none
};

void stopWith(ParseContext* ctx) {
  try {
    throw;
  } catch (const std::exception& e) {
    ctx->failure = e.what();
  } catch (...) {
    ctx->failure = "unknown exception";
  }
  if (ctx->failure.empty()) ctx->failure = "exception";
  XML_StopParser(ctx->parser, XML_FALSE);
}

void XMLCALL startElement(void* user, const XML_Char* elem, const XML_Char** attr) {
  ParseContext* ctx = static_cast<ParseContext*>(user);
  try {
    ctx->atts.clear();
    for (int i = 0; attr[i] && attr[i + 1]; i += 2) ctx->atts.set(attr[i], attr[i + 1]);
    ctx->name.assign(elem);
    ctx->atts.setSource(ctx->file, static_cast<int>(XML_GetCurrentLineNumber(ctx->parser)), ctx->name);
    ctx->reader->onStartElement(ctx->name, ctx->atts);
  } catch (...) {
    stopWith(ctx);
  }
}

void XMLCALL endElement(void* user, const XML_Char* elem) {
  ParseContext* ctx = static_cast<ParseContext*>(user);
  try {
    ctx->name.assign(elem);
    ctx->reader->onEndElement(ctx->name);
  } catch (...) {
    stopWith(ctx);
  }
}

void XMLCALL characterData(void* user, const XML_Char* text, int len) {
  ParseContext* ctx = static_cast<ParseContext*>(user);
  try {
    ctx->reader->onText(utf8ToLatin1(text, static_cast<size_t>(len)));
  } catch (...) {
    stopWith(ctx);
  }
}

}  // namespace

void CXMLParser::onStartElement(const std::string&, const AttributeMap&) {}
void CXMLParser::onText(const std::string&) {}
void CXMLParser::onEndElement(const std::string&) {}

bool CXMLParser::xmlParseFile(const std::string& path) {
  std::ifstream in(path, std::ios::in | std::ios::binary);
  if (!in.is_open()) {
    errorReason.clear();
    errorLine = 0;
    errorText = "XML File " + path + " not found";
    return false;
  }
  return xmlParseStream(in, path.c_str());
}

bool CXMLParser::xmlParseFileReporting(const std::string& path, const std::string& fallback) {
  if (xmlParseFile(path)) return true;
  if (!errorReason.empty())
    Log::error("%s:%d: %s; %s", path.c_str(), errorLine, errorReason.c_str(), fallback.c_str());
  return false;
}

bool CXMLParser::xmlParseStream(std::istream& in, const char* name) {
  errorText.clear();
  errorReason.clear();
  errorLine = 0;
  ParseContext ctx{this, XML_ParserCreate(nullptr), AttributeMap(), std::string(), name, std::string()};
  if (!ctx.parser) {
    errorText = "XML Parser error 'out of memory' creating the parser";
    return false;
  }
  XML_SetUserData(ctx.parser, &ctx);
  XML_SetElementHandler(ctx.parser, startElement, endElement);
  XML_SetCharacterDataHandler(ctx.parser, characterData);

  char buffer[kBlockSize];
  bool ok = true;
  std::streamsize total = 0;
  for (;;) {
    in.read(buffer, kBlockSize);
    const std::streamsize got = in.gcount();
    total += got;
    // A short block is the last one; a stream of exact 8192 multiples ends with an empty block.
    const bool isFinal = got < kBlockSize;
    if (XML_Parse(ctx.parser, buffer, static_cast<int>(got), isFinal ? 1 : 0) == XML_STATUS_ERROR) {
      ok = false;
      break;
    }
    if (isFinal) break;
  }

  if (!ok) {
    const char* what = ctx.failure.empty() ? XML_ErrorString(XML_GetErrorCode(ctx.parser)) : ctx.failure.c_str();
    // Expat calls an empty file "no element found", which points nowhere near the cause.
    errorReason = total == 0 && ctx.failure.empty() ? "the file is empty" : what;
    errorLine = static_cast<int>(XML_GetCurrentLineNumber(ctx.parser));
    char text[512];
    std::snprintf(text, sizeof(text), "XML Parser error '%s' at line %d when processing input stream( %s )\n",
                  what, errorLine, name ? name : "<UNNAMED>");
    errorText = text;
  }
  XML_ParserFree(ctx.parser);
  return ok;
}
