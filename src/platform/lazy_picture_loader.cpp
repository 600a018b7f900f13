#include "platform/lazy_picture_loader.h"

#include "platform/canvas_module.h"

namespace zovk {

std::unique_ptr<Picture> LazyPictureLoader::LoadPicture(const std::string& path) {
  return LoadedCanvasModule().LoadPicture(path);
}

}  // namespace zovk
