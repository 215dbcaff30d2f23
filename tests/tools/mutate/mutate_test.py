#!/usr/bin/env python3
"""tools/mutate on itself: which faults it picks first, which tests it runs for
a file, and that it refuses to score when the covering tests fail unmutated."""

import importlib.machinery
import importlib.util
import sys
import tempfile
import unittest
from pathlib import Path
from unittest import mock

ROOT = Path(__file__).resolve().parents[3]
loader = importlib.machinery.SourceFileLoader("mutate", str(ROOT / "tools" / "mutate"))
definition = importlib.util.spec_from_loader("mutate", loader)
mutate = importlib.util.module_from_spec(definition)
loader.exec_module(mutate)

FIXTURE = """\
void registerThings() {
  TypeRegistry::global().add<Gauge>("Gauge")
      .field("level", &Gauge::level);
}
void Gauge::update() {
  Log::info("gauge at " + std::to_string(level));
  refresh();
  if (level >= limit) level = limit - 1;
  stored = true;
}
"""


class Ordering(unittest.TestCase):
    def faults(self, most):
        with tempfile.TemporaryDirectory() as d:
            p = Path(d) / "gauge.cpp"
            p.write_text(FIXTURE)
            return mutate.ordered(mutate.candidates(p), "1:gauge.cpp", most)

    def test_conditions_arithmetic_and_values_come_before_removals_and_log_lines(self):
        picked = self.faults(5)
        self.assertEqual(len(picked), 5)
        for _, name, line, _ in picked:
            self.assertNotIn("Log::", line)
            self.assertNotIn(".field", line)
        # Room for one removal in five; the rest change a value.
        self.assertEqual([f[1] for f in picked].count("remove statement"), 1)
        self.assertTrue(any(f[1] in (">= to >", "- to +", "true to false") for f in picked))

    def test_log_lines_and_registrations_only_when_nothing_else_is_left(self):
        everything = self.faults(1000)
        low = [i for i, f in enumerate(everything) if "Log::" in f[2] or ".field" in f[2] or "TypeRegistry" in f[2]]
        self.assertTrue(low, "the fixture has such faults")
        self.assertEqual(low, list(range(len(everything) - len(low), len(everything))), "they come last")


    def test_an_if_that_declares_its_variable_is_not_negated_into_code_that_cannot_build(self):
        with tempfile.TemporaryDirectory() as d:
            p = Path(d) / "text.cpp"
            p.write_text("void f() {\n  if (Text* t = label.get()) t->text = s;\n  if (auto* b = g(); b && on) b->go();\n"
                         "  if (a == b) c();\n}\n")
            negated = [f[0] + 1 for f in mutate.candidates(p) if f[1] == "negate if"]
        self.assertEqual(negated, [4])


class Coverage(unittest.TestCase):
    def test_game_files_add_the_end_to_end_programs(self):
        game = mutate.covering_tests("game/truck/play/item_manager.cpp")
        self.assertIn("game_truck_play_tests", game)
        self.assertIn("e2e_tests", game)
        engine = mutate.covering_tests("engine/core/engine.cpp")
        self.assertNotIn("e2e_tests", engine)


class Refusal(unittest.TestCase):
    def test_no_score_when_the_covering_tests_fail_without_a_fault(self):
        with tempfile.TemporaryDirectory() as d:
            p = Path(d) / "gauge.cpp"
            p.write_text(FIXTURE)
            built = mock.Mock(returncode=0, stdout="")
            with mock.patch.object(mutate, "ROOT", Path(d)), \
                 mock.patch.object(mutate, "covering_tests", return_value=["gauge_tests"]), \
                 mock.patch.object(mutate, "build", return_value=built) as b, \
                 mock.patch.object(mutate, "run_tests", return_value=["Gauge.Reads"]), \
                 mock.patch.object(sys, "argv", ["mutate", "gauge.cpp"]):
                with self.assertRaises(SystemExit) as e:
                    mutate.main()
            self.assertEqual(e.exception.code, 2)
            self.assertEqual(b.call_count, 1, "only the file as it is was built")
            self.assertEqual(p.read_text(), FIXTURE, "the file was never changed")


if __name__ == "__main__":
    unittest.main()
