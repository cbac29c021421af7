/*
 * Draws a model's wire-frame with OpenGL into an offscreen framebuffer on Mesa's software
 * renderer, placed where the module would put it on screen. One global context holds the GL
 * objects, the uploaded meshes and the target's size. The calls go in order: use makes the context
 * current, prepare uploads and binds a model and sizes the target, then drawFrame, readPixels and
 * clear work on what is bound. A change of thread setting drops the context with its meshes and
 * target, so prepare has to run again after it.
 */
#include "gl_peer.hpp"

#include "bench_models.hpp"
#include "view/projection.hpp"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <map>
#include <optional>

namespace gl_peer {
namespace {

// Entry points past GL 1.1 come from eglGetProcAddress: the binary links
// EGL alone.
#define ORX_GL_FUNCTIONS(X)                                                                        \
    X(PFNGLGENBUFFERSPROC, glGenBuffers)                                                           \
    X(PFNGLBINDBUFFERPROC, glBindBuffer)                                                           \
    X(PFNGLBUFFERDATAPROC, glBufferData)                                                           \
    X(PFNGLDELETEBUFFERSPROC, glDeleteBuffers)                                                     \
    X(PFNGLGENVERTEXARRAYSPROC, glGenVertexArrays)                                                 \
    X(PFNGLBINDVERTEXARRAYPROC, glBindVertexArray)                                                 \
    X(PFNGLDELETEVERTEXARRAYSPROC, glDeleteVertexArrays)                                           \
    X(PFNGLVERTEXATTRIBPOINTERPROC, glVertexAttribPointer)                                         \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, glEnableVertexAttribArray)                                 \
    X(PFNGLCREATESHADERPROC, glCreateShader)                                                       \
    X(PFNGLSHADERSOURCEPROC, glShaderSource)                                                       \
    X(PFNGLCOMPILESHADERPROC, glCompileShader)                                                     \
    X(PFNGLGETSHADERIVPROC, glGetShaderiv)                                                         \
    X(PFNGLCREATEPROGRAMPROC, glCreateProgram)                                                     \
    X(PFNGLATTACHSHADERPROC, glAttachShader)                                                       \
    X(PFNGLBINDATTRIBLOCATIONPROC, glBindAttribLocation)                                           \
    X(PFNGLLINKPROGRAMPROC, glLinkProgram)                                                         \
    X(PFNGLGETPROGRAMIVPROC, glGetProgramiv)                                                       \
    X(PFNGLUSEPROGRAMPROC, glUseProgram)                                                           \
    X(PFNGLGETUNIFORMLOCATIONPROC, glGetUniformLocation)                                           \
    X(PFNGLUNIFORMMATRIX4FVPROC, glUniformMatrix4fv)                                               \
    X(PFNGLUNIFORM4FPROC, glUniform4f)                                                             \
    X(PFNGLGENFRAMEBUFFERSPROC, glGenFramebuffers)                                                 \
    X(PFNGLBINDFRAMEBUFFERPROC, glBindFramebuffer)                                                 \
    X(PFNGLDELETEFRAMEBUFFERSPROC, glDeleteFramebuffers)                                           \
    X(PFNGLGENRENDERBUFFERSPROC, glGenRenderbuffers)                                               \
    X(PFNGLBINDRENDERBUFFERPROC, glBindRenderbuffer)                                               \
    X(PFNGLRENDERBUFFERSTORAGEPROC, glRenderbufferStorage)                                         \
    X(PFNGLDELETERENDERBUFFERSPROC, glDeleteRenderbuffers)                                         \
    X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, glFramebufferRenderbuffer)                                 \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, glCheckFramebufferStatus)

// Pointers stay null until initialise fills them from the same macro list, so an entry added to
// the list is both declared and loaded.
struct Functions {
#define ORX_GL_MEMBER(type, name) type name = nullptr;
    ORX_GL_FUNCTIONS(ORX_GL_MEMBER)
#undef ORX_GL_MEMBER
};

// The GL names of one model: buffers[0] holds the positions, buffers[1] the indices, and the
// vertex array remembers both bindings.
struct UploadedMesh {
    GLuint vertexArray = 0;
    GLuint buffers[2] = {};
    GLsizei indexCount = 0;
};

// Everything that lives and dies with one EGL context. The initial values mean "not made yet",
// which lets teardown work on a half-built context; width and height of 0 make the first prepare
// allocate the target.
struct Context {
    Threads threads = Threads::Single;
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    Functions gl;
    GLuint program = 0;
    GLint transform = -1;
    GLuint framebuffer = 0;
    GLuint renderbuffer = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    // Keyed by the model's address, so a model must stay in place and unchanged for as long as the
    // context lives.
    std::map<const LoadedModel*, UploadedMesh> meshes;
};

std::optional<Context> g_current;
// Kept outside the context so that the reason survives the teardown in fail. Success does not
// empty it.
std::string g_error;
// LP_NUM_THREADS as the run started, for the default setting.
const char* const g_startThreads = std::getenv("LP_NUM_THREADS");

const char* const kVertexShader = R"(#version 330 core
layout(location = 0) in vec3 position;
uniform mat4 transform;
void main() { gl_Position = transform * vec4(position, 1.0); }
)";
const char* const kFragmentShader = R"(#version 330 core
out vec4 color;
void main() { color = vec4(1.0); }
)";

// Takes down whatever has been made so far, from the GL objects outwards to the display. The GL
// deletions come first because they need the context still current.
void teardown() {
    if (!g_current) {
        return;
    }
    Context& c = *g_current;
    if (c.context != EGL_NO_CONTEXT) {
        for (auto& [model, mesh] : c.meshes) {
            c.gl.glDeleteVertexArrays(1, &mesh.vertexArray);
            c.gl.glDeleteBuffers(2, mesh.buffers);
        }
        // prepare makes the framebuffer and the renderbuffer together, so one test covers both.
        if (c.framebuffer != 0) {
            c.gl.glDeleteFramebuffers(1, &c.framebuffer);
            c.gl.glDeleteRenderbuffers(1, &c.renderbuffer);
        }
        eglMakeCurrent(c.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(c.display, c.context);
    }
    if (c.display != EGL_NO_DISPLAY) {
        // The last reference to the display: llvmpipe's screen goes with it, so
        // the next initialisation reads LP_NUM_THREADS again.
        eglTerminate(c.display);
    }
    g_current.reset();
}

// Returns 0 when compilation fails, a name GL does not give to a shader.
GLuint compile(const Functions& gl, GLenum kind, const char* source) {
    const GLuint shader = gl.glCreateShader(kind);
    gl.glShaderSource(shader, 1, &source, nullptr);
    gl.glCompileShader(shader);
    GLint ok = GL_FALSE;
    gl.glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    return ok == GL_TRUE ? shader : 0;
}

// Destroys the current context, so a reference into g_current is dangling afterwards; callers
// return its false at once.
bool fail(const char* message) {
    g_error = message;
    teardown();
    return false;
}

// Builds the context step by step; each failing step leaves through fail, which undoes the earlier
// ones. The environment is set first because the renderer reads LP_NUM_THREADS while the display
// initialises.
bool initialise(Threads threads) {
    if (threads == Threads::Single) {
        setenv("LP_NUM_THREADS", "0", 1);
    } else if (g_startThreads != nullptr) {
        setenv("LP_NUM_THREADS", g_startThreads, 1);
    } else {
        unsetenv("LP_NUM_THREADS");
    }
    // Stored globally before the first check, so that fail finds the partial context and can
    // release it.
    g_current.emplace();
    Context& c = *g_current;
    c.threads = threads;
    // Asked without a display, this lists the client extensions; the result is null where EGL does
    // not support that query.
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (clientExtensions == nullptr ||
        std::string(clientExtensions).find("EGL_MESA_platform_surfaceless") == std::string::npos) {
        return fail("EGL has no surfaceless platform");
    }
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay == nullptr) {
        return fail("EGL has no eglGetPlatformDisplayEXT");
    }
    c.display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (c.display == EGL_NO_DISPLAY || !eglInitialize(c.display, nullptr, nullptr)) {
        // Forgetting the display makes teardown skip eglTerminate for one that was not
        // initialised.
        c.display = EGL_NO_DISPLAY;
        return fail("the surfaceless EGL display does not initialise");
    }
    // EGL creates OpenGL ES contexts unless told otherwise, so this has to come before
    // eglCreateContext.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        return fail("EGL cannot bind desktop OpenGL");
    }
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                 EGL_NONE};
    c.context = eglCreateContext(c.display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (c.context == EGL_NO_CONTEXT ||
        !eglMakeCurrent(c.display, EGL_NO_SURFACE, EGL_NO_SURFACE, c.context)) {
        return fail("no OpenGL 3.3 context without a surface");
    }
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    // Another renderer would ignore the thread setting and make a different comparison, so it
    // counts as a failure.
    if (renderer == nullptr || std::string(renderer).find("llvmpipe") == std::string::npos) {
        return fail("the OpenGL renderer is not llvmpipe");
    }
// The macro holds a return: the first entry point that is missing ends initialise through fail.
#define ORX_GL_LOAD(type, name)                                                                    \
    c.gl.name = reinterpret_cast<type>(eglGetProcAddress(#name));                                  \
    if (c.gl.name == nullptr) {                                                                    \
        return fail("missing OpenGL entry point " #name);                                          \
    }
    ORX_GL_FUNCTIONS(ORX_GL_LOAD)
#undef ORX_GL_LOAD
    const Functions& gl = c.gl;
    const GLuint vertex = compile(gl, GL_VERTEX_SHADER, kVertexShader);
    const GLuint fragment = compile(gl, GL_FRAGMENT_SHADER, kFragmentShader);
    if (vertex == 0 || fragment == 0) {
        return fail("the shaders do not compile");
    }
    c.program = gl.glCreateProgram();
    gl.glAttachShader(c.program, vertex);
    gl.glAttachShader(c.program, fragment);
    gl.glLinkProgram(c.program);
    GLint linked = GL_FALSE;
    gl.glGetProgramiv(c.program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        return fail("the shaders do not link");
    }
    // The program stays in use for the life of the context; drawFrame sets its uniform without
    // selecting it again.
    gl.glUseProgram(c.program);
    c.transform = gl.glGetUniformLocation(c.program, "transform");
    // The module's wire-frame: back faces culled, the rest as 1-pixel aliased
    // lines, no depth test, no blending, nothing cleared between frames.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // Winding is judged in window coordinates with y upwards, but transform puts the module's top
    // row at y 0. A triangle that is clockwise here therefore looks counter-clockwise when row 0
    // is shown at the top.
    glFrontFace(GL_CW);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glDisable(GL_LINE_SMOOTH);
    glLineWidth(1.0f);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_DITHER);
    return true;
}

} // namespace

const std::string& lastError() {
    return g_error;
}

// Cheap when the setting is unchanged: context, meshes and target are kept. After a failure there
// is no context, so the next call starts afresh.
bool use(Threads threads) {
    if (g_current && g_current->threads == threads) {
        return true;
    }
    teardown();
    return initialise(threads);
}

// Needs a successful use first. The model given last is the one left bound for drawFrame.
bool prepare(const LoadedModel& model, Resolution r) {
    if (!g_current) {
        return false;
    }
    Context& c = *g_current;
    const Functions& gl = c.gl;
    if (c.meshes.find(&model) == c.meshes.end()) {
        UploadedMesh mesh;
        gl.glGenVertexArrays(1, &mesh.vertexArray);
        gl.glBindVertexArray(mesh.vertexArray);
        gl.glGenBuffers(2, mesh.buffers);
        gl.glBindBuffer(GL_ARRAY_BUFFER, mesh.buffers[0]);
        gl.glBufferData(GL_ARRAY_BUFFER,
                        static_cast<GLsizeiptr>(model.positions.size() * sizeof(float)),
                        model.positions.data(), GL_STATIC_DRAW);
        // The vertex array records the buffer bound to GL_ARRAY_BUFFER at this call, so the bind
        // must come before it. The null pointer is offset 0 in that buffer.
        gl.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 3 * sizeof(float), nullptr);
        gl.glEnableVertexAttribArray(0);
        // The index buffer binding is part of the vertex array's state, so it must be made while
        // that vertex array is bound.
        gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.buffers[1]);
        gl.glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                        static_cast<GLsizeiptr>(model.indices.size() * sizeof(std::uint32_t)),
                        model.indices.data(), GL_STATIC_DRAW);
        mesh.indexCount = static_cast<GLsizei>(model.indices.size());
        c.meshes[&model] = mesh;
    }
    // Storage is replaced only when the size changes, so repeated calls at one size keep the
    // picture drawn so far.
    if (c.width != r.width || c.height != r.height) {
        if (c.framebuffer == 0) {
            gl.glGenFramebuffers(1, &c.framebuffer);
            gl.glGenRenderbuffers(1, &c.renderbuffer);
        }
        gl.glBindFramebuffer(GL_FRAMEBUFFER, c.framebuffer);
        gl.glBindRenderbuffer(GL_RENDERBUFFER, c.renderbuffer);
        gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, r.width, r.height);
        gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                     c.renderbuffer);
        // The size is recorded only after this check, so a repeated call with the same r tries
        // again instead of reporting success.
        if (gl.glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            g_error = "the framebuffer object is incomplete";
            return false;
        }
        glViewport(0, 0, r.width, r.height);
        c.width = r.width;
        c.height = r.height;
        // New storage has undefined content, and frames are drawn over what is there, so it has to
        // start black.
        clear();
    }
    gl.glBindVertexArray(c.meshes[&model].vertexArray);
    return true;
}

// Builds projection times camera times turn in one step, in double, and rounds to float only on
// storing. The eye and target must differ, and the view must not be straight up or down, since
// both basis lengths are divisors.
void transform(Resolution r, const CameraPlacement& p, int degrees, float (&m)[16]) {
    // The turn about the vertical axis, as rotatePoint makes it.
    const double angle = (degrees % 360) * (3.141592654 / 180.0);
    const double s = std::sin(angle);
    const double co = std::cos(angle);
    const double turn[3][3] = {{co, 0.0, s}, {0.0, 1.0, 0.0}, {-s, 0.0, co}};
    // The camera basis, as computeBasis makes it.
    double f[3] = {p.target[0] - p.eye[0], p.target[1] - p.eye[1], p.target[2] - p.eye[2]};
    const double fl = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
    for (double& v : f) {
        v /= fl;
    }
    // The vertical axis less its part along f, which leaves a vector at right angles to the view.
    // For f = (0, 0.6, 0.8) this gives (0, 0.64, -0.48), of length 0.8, and so u = (0, 0.8, -0.6).
    double u[3] = {-f[0] * f[1], 1.0 - f[1] * f[1], -f[1] * f[2]};
    const double ul = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    for (double& v : u) {
        v /= ul;
    }
    // The cross product of two perpendicular unit vectors, so it needs no scaling. Looking along
    // +z with u = (0, 1, 0) it is (1, 0, 0).
    const double right[3] = {u[1] * f[2] - u[2] * f[1], u[2] * f[0] - u[0] * f[2],
                             u[0] * f[1] - u[1] * f[0]};
    // Clip coordinates whose window position is the module's screen position:
    // x = cx + 256 vx / vz, row = cy - 256 vy / vz, w = vz.
    const double* axes[3] = {right, u, f};
    // GL maps clip x to (x / w + 1) * width / 2, so the factor 2 / width cancels the viewport.
    // With a projection scale of 256 and width 640 the factor is 0.8: vx / vz = 0.5 gives 0.4,
    // then 1.4 * 320 = 448, which is 320 + 128. The minus sign makes y grow downwards.
    const double scale[3] = {2.0 * kProjectionScale / r.width, -2.0 * kProjectionScale / r.height,
                             1.0};
    // The axes fill clip rows x, y and w. Row 2 stays zero, so clip z is 0 and the depth limits -w
    // <= z <= w cut only what lies behind the eye.
    const int clipRow[3] = {0, 1, 3};
    std::fill(std::begin(m), std::end(m), 0.0f);
    for (int k = 0; k < 3; ++k) {
        double offset = 0.0;
        for (int j = 0; j < 3; ++j) {
            double sum = 0.0;
            for (int i = 0; i < 3; ++i) {
                sum += axes[k][i] * turn[i][j];
            }
            // Column j starts at m[4 * j]; the depth axis (k = 2) with j = 1 lands in m[7].
            m[j * 4 + clipRow[k]] = static_cast<float>(scale[k] * sum);
            // The eye is not turned, because only the model rotates. With the eye at (0, 0, -10)
            // looking at the origin, the depth offset is 10, so the model's origin gets w = 10.
            offset -= axes[k][j] * p.eye[j];
        }
        m[12 + clipRow[k]] = static_cast<float>(scale[k] * offset);
    }
}

// The last prepare must have succeeded with this same model and r: the vertex array bound there
// supplies the vertices, while the index count is looked up here.
void drawFrame(const LoadedModel& model, Resolution r, const CameraPlacement& p, int degrees) {
    Context& c = *g_current;
    float m[16];
    transform(r, p, degrees, m);
    c.gl.glUniformMatrix4fv(c.transform, 1, GL_FALSE, m);
    glDrawElements(GL_TRIANGLES, c.meshes[&model].indexCount, GL_UNSIGNED_INT, nullptr);
    // Waits until the lines are rasterised, so a clock read around the call covers the drawing and
    // not just its queuing.
    glFinish();
}

// r must be the size last prepared. GL returns the row at y 0 first, which transform made the
// module's top row, so no flip is needed. Four bytes a pixel also keep rows free of padding at
// GL's default alignment.
void readPixels(Resolution r, std::vector<std::uint32_t>& pixels) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(r.width) * r.height * 4);
    glReadPixels(0, 0, r.width, r.height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    pixels.resize(static_cast<std::size_t>(r.width) * r.height);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        // Red alone decides, since the shader writes white and the clear writes black.
        pixels[i] = rgba[4 * i] != 0 ? 0x00FFFFFFu : 0u;
    }
}

// Acts on the bound framebuffer, so it needs a prepared target. The finish keeps the clear's work
// out of the time of the next frame.
void clear() {
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glFinish();
}

} // namespace gl_peer
