/*
 * Turns a job into UTF-8 texts and a readable line. utf8() owns the strings and argvOf() points
 * into them with a trailing null. spelled() keeps its texts alive in a local while spellArguments
 * reads the pointers.
 */
#include "recording/EncoderJob.h"

#include "audio/AudioApi.h"

std::vector<std::string> EncoderJob::utf8() const {
  std::vector<std::string> out;
  out.reserve(size_t(arguments.size()) + 1);
  out.push_back(program.toStdString());
  for (const QString &a : arguments) out.push_back(a.toStdString());
  return out;
}

QString EncoderJob::spelled() const {
  const std::vector<std::string> texts = utf8();
  return QString::fromStdString(spellArguments(argvOf(texts).data()));
}

std::vector<const char *> argvOf(const std::vector<std::string> &texts) {
  std::vector<const char *> argv;
  argv.reserve(texts.size() + 1);
  for (const std::string &t : texts) argv.push_back(t.c_str());
  argv.push_back(nullptr);
  return argv;
}
