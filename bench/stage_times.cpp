/*
 * Runs one frame's stages in sequence and reads the clock once at each boundary. Each inner
 * reading both ends one stage and starts the next, so no time falls between stages and the five
 * durations add up to exactly t5 - t0.
 */
#include "stage_times.hpp"

#include "raster/line.hpp"
#include "scene/camera.hpp"
#include "scene/mesh.hpp"
#include "scene/scene_point.hpp"
#include "view/draw_scene.hpp"
#include "view/frame_pass.hpp"
#include "view/projection.hpp"

StageTimes passByStages(Scene& scene, RenderTarget& target, std::uint32_t* frame) {
    using Clock = StageTimes::Clock;
    StageTimes t;
    target.framebuffer = frame;
    const std::uint32_t pixel = pixelValue(scene.color.load());
    const Vec3 eye = scene.activeCamera->position->world;
    const auto t0 = Clock::now();
    turnScene(scene);
    const auto t1 = Clock::now();
    projectScene(scene, target);
    const auto t2 = Clock::now();
    for (Mesh* mesh : scene.meshes) {
        testFaces(*mesh, eye);
    }
    const auto t3 = Clock::now();
    orderMeshes(scene);
    for (Mesh* mesh : scene.meshes) {
        orderFaces(*mesh, scene.orderScratch);
    }
    const auto t4 = Clock::now();
    // Meshes are drawn by their index in meshOrder, not in list order, so this loop must follow
    // the ordering stage.
    for (std::int32_t m : scene.orderScratch.meshOrder) {
        drawFaces(*scene.meshes[m], scene, target, pixel);
    }
    const auto t5 = Clock::now();
    t.turn = t1 - t0;
    t.project = t2 - t1;
    t.test = t3 - t2;
    t.order = t4 - t3;
    t.draw = t5 - t4;
    return t;
}
