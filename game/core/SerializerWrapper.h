#pragma once
#include <sstream>
#include <string>
#include <vector>

#include "game/core/CXMLParser.h"

/// An XML reader that can write itself back: remembers its file, loads with a
/// loaded flag, and offers a small indenting writer with typed attributes.
/// Output is collected in memory and put in place by closeFile through a
/// temporary file and a rename, so a failed save keeps the old file whole.
/// Written text is escaped and UTF-8, and floats are written with the fewest
/// digits (at least %g's six) that read back to the same value.
class SerializerWrapper : public CXMLParser {
 public:
  SerializerWrapper() = default;
  /// Drops an unfinished save (the old file stays as it was).
  ~SerializerWrapper() override = default;

  /// Each subclass reads its values here.
  void onStartElement(const std::string& elem, const AttributeMap& atts) override = 0;
  /// Text is ignored.
  void onText(const std::string& text) override;
  /// Each subclass handles element ends here.
  void onEndElement(const std::string& elem) override = 0;

  /// Stores the name and starts a new output for it; always true (failures surface at closeFile).
  virtual bool openFile(const std::string& name);
  /// Writes the output to the file; false, reported to the log, when it could not be written
  /// or the file did not read when loaded.
  virtual bool closeFile();
  /// The output stream, for subclasses writing what the typed writers do not cover.
  virtual std::ostream& getStream();
  /// Stores the file name used by load("") and by saves without a name.
  virtual void setFileName(const std::string& name);
  /// Parses name (or the stored name when empty) and sets the loaded flag to the result;
  /// a file that exists and does not read is reported as one error, describeFault() and
  /// faultFallback() (once a run for the same fault), and is never written back (closeFile says so).
  virtual bool load(const std::string& name);
  /// Writes the object's values to its file.
  virtual void save(const std::string& name) = 0;

  /// The file last loaded, set or opened for writing.
  const std::string& getFileName() const { return fileName; }
  /// Whether the last load succeeded (true before any load).
  bool isLoaded() const { return loaded; }

  /// Opens an element: an attribute element ("<name " ... "/>") or a container ("<name>" ... "</name>").
  void openElement(const std::string& name, bool attributeElement);
  /// Closes the innermost open element; does nothing when none is open.
  void closeElement();
  /// Writes n plus the open-element count of tabs.
  void writeIndent(int n);
  /// name="value" and a blank, for a float.
  void writeFloat(const std::string& name, float value);
  /// name="value" and a blank, for an integer.
  void writeInt(const std::string& name, int value);
  /// name="x y z" and a blank (any type with float x, y, z).
  template <class V>
  void writeVector3(const std::string& name, const V& v) {
    writeFloats(name, &v.x, &v.y, &v.z);
  }
  /// name="x y" and a blank.
  void writeVector2(const std::string& name, const D3DXVECTOR2& v);
  /// name="true" or name="false" and a blank.
  void writeBool(const std::string& name, bool value);
  /// name="value" and a blank, the 8-bit value escaped and encoded as UTF-8.
  void writeString(const std::string& name, const std::string& value);

  /// Whether path exists but failed its last load in this run: such a file is never written back.
  static bool isDamagedFile(const std::string& path);
  /// "file:line: reason" for the last failed load.
  std::string describeFault() const;
  /// What stands in for a file that does not read, said after its fault; by default
  /// the values read before the fault (the rest keep what they held).
  virtual std::string faultFallback() const;

  /// Float text that reads back to the same float: %g with 6 digits, more only when needed.
  static std::string formatFloat(float value);

 protected:
  bool loaded = true;        ///< Whether the last load succeeded.
  std::string fileName;      ///< File last loaded, set or opened.

 private:
  struct OpenElement {
    std::string name;
    bool attributeElement;
  };
  void writeFloats(const std::string& name, const float* a, const float* b, const float* c);
  void writeAttribute(const std::string& name, const std::string& escapedValue);

  std::ostringstream out_;
  bool writing_ = false;
  std::vector<OpenElement> stack_;
};
