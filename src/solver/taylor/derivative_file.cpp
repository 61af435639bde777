#include "solver/taylor/derivative_file.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

#include "support/file_identity.h"
#include "support/input_frame.h"
#include "support/number_format.h"
#include "support/whole_file.h"

namespace zel {
namespace {

/// A file does not state its precision, but its longest number shows it. A file of round numbers
/// alone shows nothing, and is credited with three digits.
int file_precision(const DerivStore& store) {
  int digits = std::min(output_precision, 3);
  for (const Real x : store.xstar()) digits = std::max(digits, significant_digits(x));
  for (const DerivStore::Block& block : store.blocks())
    for (const Real x : block) digits = std::max(digits, significant_digits(x));
  return digits;
}

/// Says that the file could not be opened, and why.
bool failed_open(const WholeFile& whole, const std::string& file_name) {
  say("Cannot open output file ", file_name);
  const int error = whole.open_error();
  const std::string reason = error == 0       ? ""
                             : error == ENXIO ? "No program reads from it"
                                              : std::strerror(error);
  if (whole.replaces())
    return fail(reason.empty() ? "The" : reason + ": the", " earlier ", file_name, " is kept.");
  if (!reason.empty()) say(reason, '.');
  return false;
}

/// Says that the writing failed, and what the named file holds now.
bool failed_write(const WholeFile& whole, const std::string& file_name) {
  if (whole.is_device()) return fail("Write derivative data failed.");
  say("Write derivative data failed.");
  if (whole.damaged()) return fail(file_name, " could not be put back as it was.");
  return whole.replaces() ? fail("The earlier ", file_name, " is kept.")
                          : fail(file_name, " is not written.");
}

}  // namespace

bool write_derivative_file(const DerivStore& store, const std::string& file_name,
                           std::unique_ptr<WholeFile>* draft) {
  auto whole = std::make_unique<WholeFile>(file_name);
  if (!whole->is_open()) return failed_open(*whole, file_name);
  std::ostream& file = whole->stream();
  use_data_format(file);
  file << store.order() << ' ' << store.nvars() << ' ' << store.nfuncs() << '\n';
  file << store.xstar() << "\n\n" << store.values() << "\n\n";
  for (unsigned order = 1; order <= store.order(); ++order) {
    for (const MultiIndex& index : multi_indices(order, store.nvars()))
      file << store[index] << '\n';
    file << '\n';
  }
  if (!whole->finish()) return failed_write(*whole, file_name);
  if (draft == nullptr) return name_derivative_file(*whole, file_name);
  *draft = std::move(whole);
  return true;
}

bool name_derivative_file(WholeFile& whole, const std::string& file_name) {
  return whole.take_name() || failed_write(whole, file_name);
}

bool read_derivative_data(DerivStore& store, TextStream& in) {
  unsigned order = 0;
  unsigned nvars = 0;
  unsigned nfuncs = 0;
  in >> order >> nvars >> nfuncs;
  if (in.said_fault(", so it is not read.")) return false;
  if (order == 0 || nvars == 0 || nfuncs == 0) return false;

  // The header may promise anything. Only numbers that are really there get memory.
  const Real promised = nvars + DerivStore::count_blocks(order, nvars) * nfuncs;
  std::vector<Real> numbers;
  for (Real x = 0; static_cast<Real>(numbers.size()) < promised && in >> x;) numbers.push_back(x);
  if (in.said_fault(", so it is not read.")) return false;
  if (!in) return fail("Read derivative data failed.");

  store = DerivStore(order, nvars, nfuncs);
  store.m_known_orders = order + 1;
  auto next = numbers.begin();
  for (Real& x : store.xstar()) x = *next++;
  for (DerivStore::Block& block : store.blocks())
    for (Real& x : block) x = *next++;
  return true;
}

bool read_derivative_file(DerivStore& store, TextStream& in, const std::string& file_name) {
  if (read_derivative_data(store, in)) return true;
  return !in.faulted() && fail(file_name, ": file may be corrupted");
}

bool load_derivative_file(DerivStore& store, const std::string& file_name) {
  if (file_name.empty()) return fail("No filename specified");
  if (const char* role = unreadable_role(file_name)) return fail(file_name, role);
  TextFile file(file_name);
  if (!file) return fail(file_name, ": open file failed.");
  return read_derivative_file(store, file, file_name);
}

Real relative_rounding(const DerivStore& store) {
  // Half a unit in the last digit. Beyond 13 digits, two ways of computing one number differ too.
  return 5 * std::pow(10.0, -std::min(file_precision(store), 13));
}

}  // namespace zel
