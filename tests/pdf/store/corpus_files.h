#pragma once

// The PDF files of the shared corpus, for the corpus tests of the PDF areas.

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace quorrin::pdf::store::testing {

// "folder/name.pdf" of every PDF in the pdf/ and jbig2/ folders of the corpus
// at `corpus`, sorted.
inline std::vector<std::string> corpusPdfFiles(const std::string& corpus) {
  std::vector<std::string> files;
  for (const char* folder : {"pdf", "jbig2"}) {
    for (const auto& entry : std::filesystem::directory_iterator(corpus + "/" + folder)) {
      if (entry.path().extension() == ".pdf") files.push_back(std::string(folder) + "/" + entry.path().filename().string());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

// A test name for such a file: without ".pdf", other characters than letters
// and digits as '_'.
inline std::string corpusTestName(const std::string& file) {
  std::string name = file.substr(0, file.size() - 4);
  std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
  return name;
}

// The user (or owner) password of corpus file `name` ("folder/name.pdf")
// from the manifest's table of the corpus at `corpus`, or empty ("unknown"
// owner passwords too).
inline std::string manifestPassword(const std::string& corpus, const std::string& name, bool owner = false) {
  // As typed, un-normalised: the manifest writes its soft hyphen outside the quotes.
  if (name == "pdf/enc-pdfjs-saslprep-r6.pdf" && !owner) return "S\u00AASL\u00ADprep";
  std::ifstream manifest(corpus + "/MANIFEST.md");
  std::string line;
  const std::string prefix = "| " + name + " |";
  while (std::getline(manifest, line)) {
    if (line.compare(0, prefix.size(), prefix) != 0) continue;
    // | file | R | method | `user` | `owner` |
    size_t cell = 0;
    for (int bars = 0; bars < (owner ? 4 : 3) && cell != std::string::npos; ++bars) cell = line.find('|', cell + 1);
    if (cell == std::string::npos) return "";
    size_t open = line.find('`', cell);
    size_t close = open == std::string::npos ? open : line.find('`', open + 1);
    if (close != std::string::npos && line.find('|', cell + 1) > open) return line.substr(open + 1, close - open - 1);
  }
  return "";
}

// The user password of corpus file `name` as the peers (pdffonts,
// pdftotext, pdftoppm, mutool) take it: they apply no SASLprep, so the
// manifest's normalised form where it gives one.
inline std::string peerPassword(const std::string& corpus, const std::string& name) {
  if (name == "pdf/enc-pdfjs-saslprep-r6.pdf") return "SaSLprep";
  return manifestPassword(corpus, name);
}

}  // namespace quorrin::pdf::store::testing
