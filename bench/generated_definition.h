#ifndef PARLAN_BENCH_GENERATED_DEFINITION_H
#define PARLAN_BENCH_GENERATED_DEFINITION_H

// Large language definitions for the benchmarks, made from the Spanish sample.

#include <filesystem>

namespace parlan::bench {

/// The Spanish sample with its dictionary replaced by `count` made-up regular verbs of its three
/// conjugations, written into `folder` once (later calls reuse the file), so that a large
/// definition exercises the same rules as the real one.
std::filesystem::path GeneratedDefinition(const std::filesystem::path& sourceDir,
                                          const std::filesystem::path& folder, int count);

}  // namespace parlan::bench

#endif
