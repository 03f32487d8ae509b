#pragma once
// A cube image of the sky with its cube view: loaded from six image faces in
// the asset tree ("cubemaps/<name>/right.jpg", "left.jpg", "top.jpg",
// "bottom.jpg", "front.jpg", "back.jpg" for layers 0 to 5), or generated on
// the GPU by a compute program. Both are recorded on the loading thread; the
// render thread submits the work at the start of a frame, and only then does
// the cube map hold its image and count as loaded. The images can also be
// copied from (read back).
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include <glm/vec2.hpp>

namespace Vk {
class CommandBuffer;
class Image;
class ImageView;
class ShaderModule;
} // namespace Vk

class Cubemap {
public:
    static constexpr const char* faceNames[6] = {"right.jpg", "left.jpg", "top.jpg", "bottom.jpg", "front.jpg",
                                                 "back.jpg"};

    explicit Cubemap(std::string name);

    // Loading thread. Faces must be square and of one size no larger than
    // the device allows for a cube; a face that cannot be read, or that
    // breaks this, ends the process. Without a graphics context the faces
    // are read and checked, and the load counts at once.
    void load(std::atomic<uint32_t>& progress);
    // The side of the square of texels one work group of a generating
    // program fills.
    static constexpr uint32_t groupTexels = 32;
    // Loading thread: a cube of RGBA32F faces of that size filled by the
    // program (a group per tile of groupTexels × groupTexels texels of the face
    // that is the group's z; one storage image at binding 0 of set 0,
    // and the words of data, when there are any, as a storage buffer at
    // binding 1). Counts at once without a context.
    void generate(glm::uvec2 size, const Vk::ShaderModule& program, std::atomic<uint32_t>& progress,
                  const std::vector<uint32_t>& data = {});

    const std::string& getName() const { return name; }
    // Empty until loaded or generated. Render thread.
    const std::shared_ptr<Vk::Image>& getImage() const { return image; }
    const std::shared_ptr<Vk::ImageView>& getView() const { return view; }
    // The asset name of a face (layer 0 to 5).
    std::string getFacePath(int layer) const;
    // Drops the GPU objects (the device is idle and going away).
    void release();

    static Cubemap sunmap;
    static Cubemap starNoise;
    static void releaseAll();

private:
    // Ends the commands and posts their submission; once the GPU is done, on
    // the render thread, the cube map takes the image and the load counts.
    void postJob(std::shared_ptr<Vk::CommandBuffer> commands, std::shared_ptr<Vk::Image> made,
                 std::shared_ptr<Vk::ImageView> madeView, std::vector<std::shared_ptr<void>> held,
                 std::atomic<uint32_t>& progress);

    std::string name;
    std::shared_ptr<Vk::Image> image;
    std::shared_ptr<Vk::ImageView> view;
};
