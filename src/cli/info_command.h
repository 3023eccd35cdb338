// `kuv info FILE...`: the information panel's lines for each file.
#pragma once

namespace vz::cli {

int RunInfo(int argc, char** argv);

}  // namespace vz::cli
