// The textures and noises the tool renders: one class per export, holding
// that export's parameters (bound to the command-line options) and
// evaluating it at a point of texture space.
#ifndef KELRMA_TOOL_TEXTURE_H
#define KELRMA_TOOL_TEXTURE_H

#include <CLI/CLI.hpp>

#include <memory>
#include <string>
#include <vector>

#include "KELRmaShaders.h"
#include "image.h"
#include "options.h"
#include "view.h"

namespace kelrma_tool {

class Texture : public Sampler {
public:
    virtual ~Texture() = default;
    virtual std::string name() const = 0;
    virtual std::string summary() const = 0;
    // The export's parameters as options of the texture's subcommand.
    virtual void add_options(CLI::App& app) = 0;
    // Turns the option strings into the export's arguments; throws
    // std::invalid_argument for a bad value. Called once, after parsing.
    virtual void prepare() {}
    // The part of texture space an image shows unless --region says otherwise.
    virtual Region default_region() const { return {}; }
    // The slice through 3D texture space unless --z says otherwise.
    virtual float default_z() const { return 0.0f; }
};

// Every texture the tool knows, in the order of the help text.
std::vector<std::unique_ptr<Texture>> make_textures();

}  // namespace kelrma_tool

#endif
