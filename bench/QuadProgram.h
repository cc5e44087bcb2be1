#pragma once
// The least GL program that draws textured 2D quads: positions in clip space
// at location 0, texture coordinates at 1, one sampler. The benchmarks' floor
// for the device's 2D drawing.
#include <epoxy/gl.h>
#include <utility>

inline GLuint CompileQuadProgram()
{
    const char* vs = "#version 330 core\nlayout(location=0) in vec2 p; layout(location=1) in vec2 t; out vec2 uv;\n"
                     "void main() { uv = t; gl_Position = vec4(p, 0.0, 1.0); }\n";
    const char* fs = "#version 330 core\nin vec2 uv; uniform sampler2D s; out vec4 c;\n"
                     "void main() { c = texture(s, uv); }\n";
    GLuint program = glCreateProgram();
    for (auto [stage, text] : {std::pair<GLenum, const char*>{GL_VERTEX_SHADER, vs}, {GL_FRAGMENT_SHADER, fs}}) {
        GLuint shader = glCreateShader(stage);
        glShaderSource(shader, 1, &text, nullptr);
        glCompileShader(shader);
        glAttachShader(program, shader);
        glDeleteShader(shader);
    }
    glLinkProgram(program);
    return program;
}
