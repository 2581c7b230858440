#!/usr/bin/env python3
"""Checks SARIF logs against the SARIF 2.1.0 JSON schema.

Usage: validate_sarif.py SCHEMA FILE...
Exit status 0 when every file is valid (or when jsonschema is not installed, which is
reported as a skip), 1 when a file is not valid JSON or breaks the schema.
"""
import json
import sys


def main():
    if len(sys.argv) < 3:
        print("usage: validate_sarif.py SCHEMA FILE...", file=sys.stderr)
        return 2
    try:
        import jsonschema
    except ImportError:
        print("validate_sarif: skipped: python3-jsonschema is not installed")
        return 0
    with open(sys.argv[1], encoding="utf-8") as f:
        schema = json.load(f)
    validator = jsonschema.Draft4Validator(schema)
    status = 0
    for name in sys.argv[2:]:
        try:
            with open(name, encoding="utf-8") as f:
                log = json.load(f)
        except (OSError, ValueError) as e:
            print(f"{name}: not JSON: {e}", file=sys.stderr)
            status = 1
            continue
        for err in validator.iter_errors(log):
            path = "/".join(str(p) for p in err.absolute_path)
            print(f"{name}: /{path}: {err.message}", file=sys.stderr)
            status = 1
    return status


if __name__ == "__main__":
    sys.exit(main())
