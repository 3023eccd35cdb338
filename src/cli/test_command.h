// `kuv test FILE.kuv...`: decodes every block and reports damage.
#pragma once

namespace vz::cli {

int RunTest(int argc, char** argv);

}  // namespace vz::cli
