/*
 * Uploads compressed blocks to the GL driver, draws them on a quad that fills a viewport of the
 * texture's size, and reads the pixels back. The drawing needs a current context and a framebuffer
 * at least that large. Shaders and program are built first, then the texture is uploaded, and only
 * an accepted upload is drawn. Each failure sets the error text and gives an empty result, and the
 * GL objects made on the way are deleted on each path.
 */
#include "CompressedTextureGL.h"

#include <cstring>

namespace gxtest {

namespace compressed_texture_gl {

const char* kVertexShader = R"(
attribute vec2 a_position;
attribute vec2 a_texCoord;
varying vec2 v_texCoord;
void main() {
    v_texCoord = a_texCoord;
    gl_Position = vec4(a_position, 0.0, 1.0);
}
)";

const char* kFragmentShader = R"(
precision mediump float;
varying vec2 v_texCoord;
uniform sampler2D u_texture;
void main() {
    gl_FragColor = texture2D(u_texture, v_texCoord);
}
)";

// Returns 0 on failure, after storing the compiler's log in error, which must not be null. On
// success the caller owns the shader.
GLuint compile(GLenum type, const char* source, std::string* error) {
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[512] = {0};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        *error = std::string("shader: ") + log;
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace compressed_texture_gl

bool hasGLExtension(const char* name) {
    // Null when there is no current context, which counts as not supported.
    const char* all = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!all) return false;
    const size_t n = std::strlen(name);
    // A plain substring search would also find a name that is just the beginning of a longer one,
    // so a hit counts only between spaces or the ends of the list; otherwise the search moves on
    // behind it.
    for (const char* p = all; (p = std::strstr(p, name)) != nullptr; p += n) {
        const bool startOk = p == all || p[-1] == ' ';
        const bool endOk = p[n] == '\0' || p[n] == ' ';
        if (startOk && endOk) return true;
    }
    return false;
}

std::vector<Pixel> drawCompressedTexture(GLenum format, const std::vector<uint8_t>& data, int width, int height,
                                         std::string* error) {
    std::vector<Pixel> pixels;
    GLuint vs = compressed_texture_gl::compile(GL_VERTEX_SHADER, compressed_texture_gl::kVertexShader, error);
    // Skipped when the vertex shader failed, so the first error is kept. Deleting shader 0 below
    // is ignored by GL.
    GLuint fs = vs ? compressed_texture_gl::compile(GL_FRAGMENT_SHADER, compressed_texture_gl::kFragmentShader, error) : 0;
    if (!fs) {
        glDeleteShader(vs);
        return pixels;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glBindAttribLocation(program, 0, "a_position");
    glBindAttribLocation(program, 1, "a_texCoord");
    glLinkProgram(program);
    // Attached shaders are only marked here and go away with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
        *error = "program does not link";
        glDeleteProgram(program);
        return pixels;
    }

    GLuint texture = 0;
    glGenTextures(1, &texture);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Without mipmaps the default minifying filter would leave the texture incomplete. Nearest
    // sampling also keeps neighbouring texels from mixing, and ES 2.0 requires clamping for sizes
    // such as 5 x 3.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glCompressedTexImage2D(GL_TEXTURE_2D, 0, format, width, height, 0, GLsizei(data.size()), data.data());
    const GLenum uploadError = glGetError();
    if (uploadError != GL_NO_ERROR) {
        *error = "glCompressedTexImage2D failed: 0x" + std::to_string(uploadError);
    } else {
        // x, y, u, v for each corner. The lower left corner gets texture coordinate (0, 0), so
        // texture row 0 lands in framebuffer row 0.
        const GLfloat vertices[] = {-1, -1, 0, 0, 1, -1, 1, 0, -1, 1, 0, 1, 1, 1, 1, 1};
        glUseProgram(program);
        glUniform1i(glGetUniformLocation(program, "u_texture"), 0);
        // With a buffer bound, the vertices pointer would be taken for an offset into it.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(GLfloat), vertices);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(GLfloat), vertices + 2);
        glViewport(0, 0, width, height);
        glDisable(GL_BLEND);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glDisableVertexAttribArray(0);
        glDisableVertexAttribArray(1);
        pixels = GLTestContext::readRect(0, 0, width, height);
        glUseProgram(0);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &texture);
    glDeleteProgram(program);
    return pixels;
}

}  // namespace gxtest
