// Placeholder until the configuration classes exist: the logging settings
// file is not read yet.
namespace ZARN {
void zarn_log_loadconfig() {}
}  // namespace ZARN
