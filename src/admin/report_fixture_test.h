// Test support of the register reports: a data set in a temporary directory
// with the definition registries (registers scrambled and protected), the
// payment kinds, and generated months of registers.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "admin/report_state.h"
#include "data/browser_state.h"
#include "data/data_dirs.h"
#include "data/definitions.h"
#include "data/errors.h"
#include "data/hooks.h"
#include "data/lookups.h"
#include "data/schema.h"
#include "data/vdisk.h"
#include "mainwindow/grid.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/text.h"
#include "support/data_generators.h"
#include "support/table_builder.h"
#include "support/temp_dir.h"

namespace orvel::admin::testing {

class ReportTest : public data::testing::TempDirTest {
 protected:
  void SetUp() override {
    data::testing::TempDirTest::SetUp();
    data::VDiskInit();
    data::ProgressCallback = [](const std::string&, const std::string&, double) {};
    ASSERT_NO_FATAL_FAILURE(data::testing::make_vtable(
        data::payment_kinds::kFile, "12,5,10,2,10,10,10", "плащане,код,макс.,а.,дата нач.,дата пп,дата деак."_cp,
        {{"БРОЙ"_cp, "P", "5000", "1"},
         {"КАРТА"_cp, "D", "300", "1"},
         {"КРЕДИТ"_cp, "N", "", "1"},
         {"ВСИЧКИ"_cp, ".", "", "1"}}));
    data::CreateDefinitionRegistries();
    platform::make_dir(data::RegsDirName);
    mainwindow::BrowserViewId = 0;
    // No report filter a test before set carries over.
    data::ReportOperatorFilter.clear();
    ReportSerialFilter.clear();
    ReportPaymentFilter.clear();
  }
  void TearDown() override {
    data::VDiskDone();
    data::testing::TempDirTest::TearDown();
  }

  // Two months of registers (January and February 2024): three cashiers, two
  // devices, card, combined and cash payments, storno and annulled lines,
  // invoices of both kinds, service sums in and out.
  static orvel::testing::GeneratedRegisters generate(int32_t perDay = 4) {
    orvel::testing::RegisterMonths wanted;
    wanted.last_period = "2402";
    wanted.months = 2;
    wanted.documents_per_day = perDay;
    wanted.max_lines = 5;
    wanted.items = 30;
    wanted.operators = 3;
    wanted.second_device_serial = "DT000002";
    wanted.card_every = 5;
    wanted.combined_every = 7;
    wanted.storno_every = 6;
    wanted.receipt_invoices = true;
    wanted.withdrawals = true;
    orvel::testing::GeneratedRegisters out;
    EXPECT_TRUE(orvel::testing::generate_registers(wanted, out));
    return out;
  }

  // Runs action; a fatal error fails the test with its message.
  template <typename Fn>
  static bool run(Fn action) {
    try {
      action();
      return true;
    } catch (const platform::ProcessExit&) {
      ADD_FAILURE() << "fatal error: " << platform::cp1251_to_utf8(data::LastErrorMessage);
      return false;
    }
  }

  // The bytes of every file the reports leave: the REPORTS folder, the report
  // tables and the report text, by name.
  static std::map<std::string, std::string> report_files() {
    std::map<std::string, std::string> files;
    namespace fs = std::filesystem;
    for (const auto& e : fs::recursive_directory_iterator(fs::current_path())) {
      if (!e.is_regular_file()) continue;
      const std::string name = fs::relative(e.path(), fs::current_path()).string();
      if (name.rfind("REPORTS", 0) == 0 || name.rfind("REPORT_", 0) == 0)
        {
        std::ifstream in(e.path(), std::ios::binary);
        files[name] = std::string(std::istreambuf_iterator<char>(in), {});
      }
    }
    return files;
  }
  static void remove_report_files() {
    namespace fs = std::filesystem;
    for (const auto& [name, bytes] : report_files()) fs::remove(name);
  }
};

}  // namespace orvel::admin::testing
