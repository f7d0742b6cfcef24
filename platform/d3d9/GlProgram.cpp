/*
 * Compiles the two stages and links them into one program. Both stages are compiled even when the
 * first fails, so the log gets the errors of both. The shaders are detached and deleted right
 * after linking, so the caller gets only a program name, or 0.
 */
#include "platform/d3d9/GlProgram.h"

#include <epoxy/gl.h>

namespace {
GLuint compile(GLenum type, const std::string& src, std::string* log) {
  GLuint s = glCreateShader(type);
  const char* p = src.c_str();
  glShaderSource(s, 1, &p, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    GLint len = 0;
    glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
    // The buffer has at least one byte so data() is writable when the log is empty; c_str() then
    // cuts the text at the log's terminator.
    std::string text(size_t(len > 0 ? len : 1), '\0');
    glGetShaderInfoLog(s, len, nullptr, text.data());
    if (log) *log += std::string(type == GL_VERTEX_SHADER ? "vertex stage: " : "fragment stage: ") + text.c_str();
    glDeleteShader(s);
    return 0;
  }
  return s;
}
}  // namespace

unsigned GlProgram::link(const std::string& vertexSource, const std::string& fragmentSource, std::string* log) {
  GLuint vs = compile(GL_VERTEX_SHADER, vertexSource, log);
  GLuint fs = compile(GL_FRAGMENT_SHADER, fragmentSource, log);
  if (!vs || !fs) {
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    return 0;
  }
  GLuint p = glCreateProgram();
  // The hint has to be set before glLinkProgram for the binary to be retrievable afterwards.
  glProgramParameteri(p, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
  glAttachShader(p, vs);
  glAttachShader(p, fs);
  glLinkProgram(p);
  // Once linked, the program no longer needs the shader objects, so they are freed whether linking
  // worked or not.
  glDetachShader(p, vs);
  glDetachShader(p, fs);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    GLint len = 0;
    glGetProgramiv(p, GL_INFO_LOG_LENGTH, &len);
    std::string text(size_t(len > 0 ? len : 1), '\0');
    glGetProgramInfoLog(p, len, nullptr, text.data());
    if (log) *log += std::string("link: ") + text.c_str();
    // A program that fails to link is deleted, so a failed link returns 0 and gives the caller
    // nothing to free.
    glDeleteProgram(p);
    return 0;
  }
  return p;
}
