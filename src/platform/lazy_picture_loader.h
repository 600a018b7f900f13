#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/printer.h"

namespace zovk {

// Pictures read by the drawing module, which is loaded on the first picture.
class LazyPictureLoader : public PictureLoader {
 public:
  std::unique_ptr<Picture> LoadPicture(const std::string& path, std::string_view bytes) override;
};

}  // namespace zovk
