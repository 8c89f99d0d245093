"""kestrova-run --output FILE writes a package descriptor beside FILE, read
back here with Python's json and csv modules; on a failure neither is left."""

import csv
import datetime
import json
import os
import socket
import subprocess
import sys
import tempfile
import unittest

PROGRAM = sys.argv.pop(1)
VERSION = sys.argv.pop(1)


def run(*arguments):
    return subprocess.run([PROGRAM, *arguments], capture_output=True, text=True)


class DataPackage(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)

    def path(self, name):
        return os.path.join(self.folder.name, name)

    def test_descriptor_fields(self):
        cases = [
            (["--step", "300"], ["curve", "mode", "e", "dt", "phi0", "dv", "drift", "smoothed", "days", "metres"]),
            (["--sweep", "step=200:300:2", "--summary", "--smooth"], None),
            (["--step", "300", "--summary", "--smooth", "--error", "--reference"], None),
        ]
        for arguments, expected_columns in cases:
            with self.subTest(arguments=arguments):
                csv_path = self.path("study.CSV")
                command = [*arguments, "--output", csv_path]
                before = datetime.datetime.now(datetime.timezone.utc).replace(microsecond=0)
                result = run(*command)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(sorted(os.listdir(self.folder.name)), ["study.CSV", "study.datapackage.json"])
                with open(self.path("study.datapackage.json"), encoding="utf-8") as f:
                    package = json.load(f)
                with open(csv_path, newline="", encoding="utf-8") as f:
                    rows = list(csv.reader(f))

                self.assertEqual(package["profile"], "tabular-data-package")
                self.assertEqual(package["program"], {"name": "kestrova-run", "version": VERSION})
                created = datetime.datetime.strptime(package["created"], "%Y-%m-%dT%H:%M:%S%z")
                self.assertLessEqual(before, created)
                self.assertLessEqual(created, datetime.datetime.now(datetime.timezone.utc))
                self.assertEqual(package["host"], socket.gethostname())
                self.assertEqual(package["command_line"], [PROGRAM, *command])
                constants = {c["name"]: (c["value"], c.get("unit")) for c in package["constants"]}
                self.assertEqual(constants, {
                    "a": (26656000, "m"), "mu": (4.002e14, "m^3/s^2"), "D": (2.83e-5, "m/s^2"),
                    "drift_period": (27.35, "d"), "two_pi": (6.28318, None)})

                (resource,) = package["resources"]
                self.assertEqual(resource["path"], "study.CSV")
                self.assertEqual(resource["format"], "csv")
                fields = resource["schema"]["fields"]
                # The descriptor's columns are the file's header, in order.
                self.assertEqual([f["name"] for f in fields], rows[0])
                if expected_columns:
                    self.assertEqual(rows[0], expected_columns)
                self.assertTrue(all(f.get("description") for f in fields), fields)
                units = {f["name"]: f.get("unit") for f in fields}
                self.assertEqual((units["dt"], units["phi0"], units["dv"]), ("s", "rad", "m/s"))
                # No comment or blank line: every row has the header's width.
                self.assertGreater(len(rows), 1)
                self.assertTrue(all(len(row) == len(rows[0]) for row in rows))
                for name in os.listdir(self.folder.name):
                    os.remove(self.path(name))

    def test_names_that_need_escaping(self):
        # The descriptor stays valid JSON whatever the file is called.
        name = 'odd "name"\\\tтест.csv'
        result = run("--step", "300", "--output", self.path(name))
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(self.path('odd "name"\\\tтест.datapackage.json'), encoding="utf-8") as f:
            package = json.load(f)
        self.assertEqual(package["resources"][0]["path"], name)
        self.assertEqual(package["command_line"][-1], self.path(name))
        self.assertRegex(package["name"], r"^[a-z0-9._-]+$")

    def test_name_that_is_not_utf8(self):
        # Bytes that are not UTF-8 come back as Python's surrogateescape reads
        # them: the descriptor is UTF-8 and its path is the file's name.
        folder = os.fsencode(self.folder.name)
        name = b"run\xff\xc3(.csv"
        result = subprocess.run([os.fsencode(PROGRAM), b"--step", b"300", b"--output", folder + b"/" + name],
                                capture_output=True)
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(folder + b"/run\xff\xc3(.datapackage.json", "rb") as f:
            package = json.loads(f.read().decode("utf-8"))
        self.assertEqual(os.fsencode(package["resources"][0]["path"]), name)
        self.assertTrue(os.path.exists(os.path.join(folder, os.fsencode(package["resources"][0]["path"]))))

    def test_failure_leaves_neither(self):
        # The descriptor cannot be written where a folder has its name: the
        # data file is not made either.
        os.mkdir(self.path("x.datapackage.json"))
        result = run("--step", "300", "--output", self.path("x.csv"))
        self.assertEqual(result.returncode, 3)
        self.assertIn("x.datapackage.json", result.stderr)
        self.assertEqual(os.listdir(self.folder.name), ["x.datapackage.json"])
        self.assertEqual(os.listdir(self.path("x.datapackage.json")), [])

    def test_standard_output_has_no_descriptor(self):
        result = subprocess.run([PROGRAM, "--step", "300"], capture_output=True, text=True, cwd=self.folder.name)
        self.assertEqual(result.returncode, 0)
        self.assertEqual(os.listdir(self.folder.name), [])


if __name__ == "__main__":
    unittest.main()
