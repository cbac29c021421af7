/*
 * Builds the report one line at a time: the first line is there for every import, and each later
 * one is added only when its count is above zero or its flag or value is set. An import that
 * changed nothing therefore gives a single line.
 */
#include "report_text.hpp"

#include "count_text.hpp"

#include <cstdio>

namespace kwo_import {

std::vector<std::string> describeImport(const std::string& name, const ImportReport& r) {
    std::vector<std::string> lines;
    lines.push_back(name + ": " +
                    counted(static_cast<long long>(r.sourceMeshes), "mesh", "meshes") + ", " +
                    counted(r.sourceTriangles, "triangle", "triangles") + "; up axis " +
                    axisName(r.up) + " (" + r.up.why + ")");
    if (r.pointsAndLines > 0) {
        lines.push_back("dropped " +
                        counted(r.pointsAndLines, "point or line", "points and lines"));
    }
    if (r.zeroArea > 0) {
        lines.push_back("dropped " + counted(r.zeroArea, "degenerate face", "degenerate faces") +
                        " (no area)");
    }
    if (r.insideOut > 0) {
        lines.push_back("turned " + counted(r.insideOut, "inside-out mesh", "inside-out meshes") +
                        " right side out");
    }
    // Gives the same mesh count as the first line, the one from before merging.
    if (r.merged) {
        lines.push_back("merged " +
                        counted(static_cast<long long>(r.sourceMeshes), "mesh", "meshes") +
                        " into one mesh block");
    }
    if (r.simplified) {
        lines.push_back("simplified " + grouped(r.facesBeforeSimplifying) + " faces to " +
                        grouped(r.faces));
    }
    if (r.scale) {
        char scale[32];
        // Six significant digits without trailing zeros: 0.123456789 gives "0.123457" and 2.0
        // gives "2".
        std::snprintf(scale, sizeof scale, "%.6g", *r.scale);
        lines.push_back("fitted to a " + std::to_string(r.fittedTo.width) + "x" +
                        std::to_string(r.fittedTo.height) + " frame, scaled by " + scale);
    }
    return lines;
}

} // namespace kwo_import
