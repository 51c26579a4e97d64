// Paints arbitrary bytes as the content stream of a page (with a few
// resources: colour spaces, a graphics state and a form) into a small RGB
// bitmap.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "../pdf/pdf_fuzz_support.h"
#include "pdf/paint/page_painter.h"

namespace {

std::string stream(const std::string& dictionary, const std::string& data) {
  return "<< " + dictionary + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

std::string pageFile(const uint8_t* data, size_t size) {
  const std::string objects[] = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 64 64] /Contents 4 0 R /Resources << "
      "/ColorSpace << /I [/Indexed /DeviceRGB 1 <FF000000FF00>] /S [/Separation /A /DeviceGray 5 0 R] "
      "/L [/Lab << /WhitePoint [1 1 1] >>] >> /ExtGState << /G << /ca 0.5 /CA 0.25 /LW 3 >> >> "
      "/XObject << /F 6 0 R >> >> >>",
      stream("", std::string(reinterpret_cast<const char*>(data), size)),
      "<< /FunctionType 2 /Domain [0 1] /N 2 >>",
      stream("/Subtype /Form /BBox [0 0 20 20] /Matrix [1 0 0 1 5 5]", "0 0 30 30 re f /F Do"),
  };
  std::string file = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  for (const std::string& object : objects) {
    offsets.push_back(file.size());
    file += std::to_string(offsets.size()) + " 0 obj\n" + object + "\nendobj\n";
  }
  const size_t xref = file.size();
  file += "xref\n0 7\n0000000000 65535 f \n";
  for (size_t offset : offsets) {
    char line[24];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    file += line;
  }
  return file + "trailer\n<< /Size 7 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quorrin::pdf;
  if (size > fuzz::kMaxFileSize) return 0;
  const std::string file = pageFile(data, size);
  fuzz::withStore(reinterpret_cast<const uint8_t*>(file.data()), file.size(), false, [](store::Store& store) {
    store.openFileStructure();
    std::vector<uint8_t> pixels(64 * 64 * 3, 255);
    const render::PageTarget target{pixels.data(), 64 * 3, 64, 64, 3, {0, 1, 2}, false};
    render::drawPageContent(store, store.pageDictionary(0), quorrin::imaging::Matrix{1, 0, 0, -1, 0, 64}, target);
  });
  return 0;
}
