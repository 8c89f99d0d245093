"""The README's Slurm script and its joining of the parts, run as written
there: the script names the part count itself, so a task of a subset
submitted again computes its own part; the join's check refuses every
kind of gap."""

import os
import stat
import subprocess
import sys
import tempfile
import unittest

README = sys.argv.pop(1)
EXTRACT = sys.argv.pop(1)


def recipe(name):
    return subprocess.run(["sh", EXTRACT, README, name], capture_output=True, text=True, check=True).stdout


class Recipes(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)
        self.path = self.folder.name

    def test_slurm_task_names_its_part_of_all(self):
        # A kestrova-run that says how it was called.
        bin_folder = os.path.join(self.path, "bin")
        os.mkdir(bin_folder)
        stub = os.path.join(bin_folder, "kestrova-run")
        with open(stub, "w") as f:
            f.write('#!/bin/sh\nfor a in "$@"; do printf "%s\\n" "$a"; done > called\n')
        os.chmod(stub, stat.S_IRWXU)
        script = os.path.join(self.path, "study.sh")
        with open(script, "w") as f:
            f.write(recipe("slurm"))
        # Task 7 of `sbatch --array=3,7`: Slurm counts the two tasks submitted.
        env = dict(os.environ, PATH=bin_folder + ":" + os.environ["PATH"], SLURM_ARRAY_TASK_ID="7",
                   SLURM_ARRAY_TASK_COUNT="2", SLURM_CPUS_PER_TASK="5")
        subprocess.run(["sh", script], cwd=self.path, env=env, check=True)
        with open(os.path.join(self.path, "called")) as f:
            called = f.read().split("\n")
        self.assertEqual(called[called.index("--part") + 1], "7/16")
        self.assertEqual(called[called.index("--output") + 1], "part007.csv")
        self.assertIn("--resume", called)

    def test_join_refuses_every_gap(self):
        join = recipe("join")
        first = join.split("\n")[0].split()
        parts = int(first[0].split("=")[1])
        total = int(first[1].split("=")[1])
        whole = list(range(1, total + 1))

        def swapped(indices, at):
            indices = list(indices)
            indices[at], indices[at + 1] = indices[at + 1], indices[at]
            return indices

        cases = [
            ("whole", whole, True),
            ("a missing row", whole[:100] + whole[101:], False),
            ("a missing last row", whole[:-1], False),
            ("a repeated row", whole[:100] + [100] + whole[100:], False),
            ("a repeated last row", whole + [total], False),
            ("rows out of order", swapped(whole, 50), False),
            ("the last rows out of order", swapped(whole, total - 2), False),
            ("a wrong last row", whole[:-1] + [total + 1], False),
            ("a row too many", whole + [total + 1], False),
        ]
        for what, indices, good in cases:
            with self.subTest(what):
                folder = tempfile.mkdtemp(dir=self.path)
                share = -(-len(indices) // parts)
                for k in range(parts):
                    with open(os.path.join(folder, "part%03d.csv" % (k + 1)), "w") as f:
                        f.write("index,status\n")
                        f.writelines("%d,ok\n" % i for i in indices[k * share:(k + 1) * share])
                result = subprocess.run(["sh", "-c", join], cwd=folder, capture_output=True, text=True)
                self.assertEqual(result.stderr == "", good, result.stderr)
                if not good:
                    self.assertEqual(result.stderr, "a part is missing or incomplete\n")


if __name__ == "__main__":
    unittest.main()
