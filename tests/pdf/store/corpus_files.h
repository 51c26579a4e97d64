#pragma once

// The PDF files of the shared corpus, for the corpus tests of the PDF areas.

#include <algorithm>
#include <cctype>
#include <filesystem>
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

}  // namespace quorrin::pdf::store::testing
