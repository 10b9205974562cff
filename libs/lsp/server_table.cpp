/*
 * Picks how to launch and address a language server with one switch, building a new ServerSpec for
 * each supported case. The specs are made of constants, so whether the program is installed is not
 * checked here.
 */
#include "lsp/server_table.hpp"

namespace vyr {

std::optional<ServerSpec> server_for_language(Language language) {
  switch (language) {
    case Language::Rust:
      return ServerSpec{"rust-analyzer", "rust-analyzer", {}, "rust"};
    case Language::TypeScript:
      return ServerSpec{"typescript-language-server", "typescript-language-server", {"--stdio"}, "typescript"};
    case Language::Python:
      return ServerSpec{"pyright", "pyright-langserver", {"--stdio"}, "python"};
    case Language::Json:
      return ServerSpec{"vscode-json-language-server", "vscode-json-language-server", {"--stdio"}, "json"};
    case Language::JavaScript:
      // Same name and command as the TypeScript case; only the language identifier differs, so
      // JavaScript documents are not opened as TypeScript.
      return ServerSpec{"typescript-language-server", "typescript-language-server", {"--stdio"}, "javascript"};
    case Language::Yaml:
      return ServerSpec{"yaml-language-server", "yaml-language-server", {"--stdio"}, "yaml"};
    case Language::Bash:
      return ServerSpec{"bash-language-server", "bash-language-server", {"start"}, "shellscript"};
    case Language::Css:
      return ServerSpec{"vscode-css-language-server", "vscode-css-language-server", {"--stdio"}, "css"};
    case Language::Toml:
    case Language::Markdown:
    case Language::Plain:
      return std::nullopt;
  }
  // Reached only by a value outside the listed cases, which then has no server.
  return std::nullopt;
}

}  // namespace vyr
