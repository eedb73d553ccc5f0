/*
 * Reads a parameter's live value by visiting its variant with one overload per alternative.
 */
#include "engine/product_descriptor.h"

namespace tarsel {

double ReadLayerParameterNumber(const LayerParameter& parameter) {
  struct Reader {
    double operator()(std::monostate) const { return 0; }
    // Text gives 0, just as an unbound parameter does.
    double operator()(const std::string*) const { return 0; }
    // A bool reads as 1.0 or 0.0.
    double operator()(const std::atomic<bool>* v) const { return v->load() ? 1.0 : 0.0; }
    double operator()(const std::atomic<float>* v) const { return v->load(); }
    double operator()(const std::atomic<int>* v) const { return v->load(); }
    double operator()(const std::atomic<std::int64_t>* v) const { return static_cast<double>(v->load()); }
  };
  return std::visit(Reader{}, parameter.value);
}

}  // namespace tarsel
