"""The README's two notebook examples, run as a notebook by jupyter
nbconvert as a notebook user runs them: every cell without an error, and
the files they name written."""

import json
import os
import pathlib
import subprocess

README = pathlib.Path(__file__).resolve().parents[2] / "README.md"


def example(first_line):
    """The README's indented block that begins with `first_line`, unindented."""
    lines = README.read_text(encoding="utf-8").splitlines()
    start = lines.index("    " + first_line)
    block = []
    for line in lines[start:]:
        if line and not line.startswith("    "):
            break
        block.append(line[4:])
    return "\n".join(block).strip() + "\n"


def test_readme_examples_run_as_a_notebook(tmp_path):
    cells = [example("import numpy, pandas"), example("from dask.distributed import Client, LocalCluster")]
    notebook = {
        "cells": [{"cell_type": "code", "execution_count": None, "metadata": {}, "outputs": [], "source": cell}
                  for cell in cells],
        "metadata": {"kernelspec": {"name": "python3", "display_name": "Python 3", "language": "python"}},
        "nbformat": 4,
        "nbformat_minor": 5,
    }
    (tmp_path / "readme.ipynb").write_text(json.dumps(notebook), encoding="utf-8")
    done = subprocess.run(["jupyter", "nbconvert", "--to", "notebook", "--execute", "--output", "ran.ipynb",
                           "--ExecutePreprocessor.timeout=600", "readme.ipynb"],
                          cwd=tmp_path, capture_output=True, text=True, env=dict(os.environ))
    assert done.returncode == 0, done.stderr[-3000:]
    ran = json.loads((tmp_path / "ran.ipynb").read_text(encoding="utf-8"))
    outputs = [output for cell in ran["cells"] for output in cell["outputs"]]
    assert not [output for output in outputs if output["output_type"] == "error"]
    # The last cell shows the slopes by eccentricity, one row each.
    shown = "".join("".join(output.get("data", {}).get("text/plain", "")) for output in outputs)
    assert "slope_m_per_day" in shown or "count" in shown, shown
    for name in ("design.csv", "design.datapackage.json", "study.csv", "study.datapackage.json"):
        assert (tmp_path / name).exists(), name
