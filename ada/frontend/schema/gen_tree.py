#!/usr/bin/env python3
"""Turns tree.def, the schema of the Ada syntax tree, into constant C++ tables.

Usage: gen_tree.py tree.def OUTDIR

Writes OUTDIR/sinfo_nodes_data.h (node kinds, field kinds, the 901 fields with their
descriptors and images, the node field lists and sizes) and OUTDIR/einfo_entities_data.h
(entity kinds, the entity field lists and sizes), the kind tests, the node field accessors
and the entity attribute accessors (einfo_entities_access.h, all but the rows whose notes add
an assertion, which are declared there and written by hand) with catalogs of both for the
tests. Before writing anything it checks the
schema against the figures the tree is known to have (kind and field counts, list lengths
and totals, the size histogram, the places) and against itself (every size is the highest
slot used plus one, no two fields of one kind overlap, every checked field admits exactly
the kinds that hold it); any mismatch is reported and nothing is written.
"""
import os
import re
import sys

# --- Figures the schema must reproduce.
NODE_KIND_COUNT = 242
ENTITY_KIND_COUNT = 78
FIELD_KIND_COUNT = 21
NODE_FIELD_COUNT = 386
ENTITY_FIELD_COUNT = 515
NODE_LIST_VALUES = 4509
NODE_LIST_VALUES_BEYOND_HEADER = 1847
ENTITY_LIST_VALUES = 19327
NODE_SIZE_HISTOGRAM = {5: 38, 6: 26, 7: 24, 8: 61, 9: 70, 10: 20, 11: 2, 12: 1}
ENTITY_COMMON_FIELDS = 191
ENTITY_GROUP_FIELDS = 324
ENTITY_GROUPS = 134
DISTINCT_PLACES = 362
NODE_RANGE_CLASSES = 39
NODE_SET_CLASSES = 12
ENTITY_CLASSES = 52
TYPE_ONLY_COUNTS = {'Base_Type_Only': 33, 'Impl_Base_Type_Only': 28, 'Root_Type_Only': 6}
HEADER_FIELDS = ['Nkind', 'Sloc', 'In_List', 'Rewrite_Ins', 'Comes_From_Source', 'Analyzed',
                 'Error_Posted', 'Small_Paren_Count', 'Check_Actuals',
                 'Is_Ignored_Ghost_Node', 'Link']
# Field numbers that callers rely on.
FIELD_NUMBERS = {'Default_Storage_Pool': 89, 'Default_Name': 90, 'Library_Unit': 250,
                 'Label_Construct': 251, 'Ekind': 386, 'Basic_Convention': 387,
                 'Digits_Value': 449, 'Predicated_Parent': 450, 'Predicates_Ignored': 451,
                 'Destructor': 452, 'Has_Per_Object_Constraint': 559,
                 'Is_Racw_Stub_Type': 735, 'Is_Raised': 736, 'Is_Wrapper': 761,
                 'Is_Ieee_Extended_Precision': 762, 'Wrapped_Statements': 900,
                 'Is_Checked_Ghost_Pragma': 193, 'Is_Component_Left_Opnd': 194,
                 'Was_Originally_Stub': 385}
# Per stretch of the field enumeration: (first, last, {figure: expected}).
STRETCHES = [
    (1, 193, {'checked': 69, 'unchecked': 124, 'Node_Id parent': 40, 'List_Id parent': 24,
              'Node_Id': 71}),
    (194, 385, {'checked': 76, 'unchecked': 116, 'Flag': 98, 'Node_Id': 68, 'List_Id': 19,
                'Elist_Id': 3, 'Uint': 1, 'Unat': 1, 'Ureal': 1, 'String_Id': 1,
                'Node_Id parent': 34, 'List_Id parent': 17}),
    (559, 735, {'Flag': 163, 'Node_Id': 10, 'Elist_Id': 4, 'all': 101, 'set': 26,
                'unchecked': 48, 'see Notes': 2, 'Base_Type_Only': 9,
                'Impl_Base_Type_Only': 9, 'Root_Type_Only': 0}),
    (736, 900, {'set': 47, 'unchecked': 60, 'see Notes': 7, 'Base_Type_Only': 9,
                'Impl_Base_Type_Only': 7, 'Root_Type_Only': 4}),
]
DEFINING_KINDS = ['N_Defining_Character_Literal', 'N_Defining_Identifier',
                  'N_Defining_Operator_Symbol']
DEFINING_SLOTS = 64
READ_THROUGH = {'-': 'No_Type_Only', 'Base_Type': 'Base_Type_Only',
                'Implementation_Base_Type': 'Impl_Base_Type_Only',
                'Root_Type': 'Root_Type_Only'}

errors = []


def error(message):
    errors.append(message)


def read_sections(path):
    sections, current = {}, None
    with open(path, encoding='utf-8') as f:
        for number, raw in enumerate(f, 1):
            line = raw.rstrip('\n')
            if not line.strip() or line.lstrip().startswith('#'):
                continue
            m = re.match(r'^\[(.+)\]$', line)
            if m:
                current = sections.setdefault(m.group(1), [])
                continue
            if current is None:
                sys.exit(f'{path}:{number}: a line outside any section')
            current.append((number, line))
    return sections


def cells(line, count=None):
    parts = [c.strip() for c in line.split(' | ')]
    if count is not None and len(parts) < count:
        parts += [''] * (count - len(parts))
    return parts


def parse_members(text, index, classes=None, what=''):
    result = set()
    for item in [x.strip() for x in text.split(',') if x.strip()]:
        m = re.fullmatch(r'(\w+) \.\. (\w+)', item)
        if m:
            lo, hi = index.get(m.group(1)), index.get(m.group(2))
            if lo is None or hi is None or lo > hi:
                error(f'{what}: bad range {item!r}')
                continue
            result |= set(range(lo, hi + 1))
        elif item in index:
            result.add(index[item])
        elif classes and item in classes:
            result |= classes[item][0]
        else:
            error(f'{what}: unknown kind or class {item!r}')
    return result


class Field:
    def __init__(self, name, kind, place, check, extra, notes, number):
        self.name, self.kind, self.place_text = name, kind, place
        self.check, self.extra, self.notes, self.number = check, extra, notes, number
        self.type_only = 'No_Type_Only'
        self.slot = self.first = self.last = 0
        self.offset = 0


def parse_place(field, sizes):
    m = re.fullmatch(r's(\d+)(?::(\d+)(?:-(\d+))?)?', field.place_text)
    if not m:
        error(f'{field.name}: place {field.place_text!r} is not sN, sN:B or sN:B-E')
        return
    size = sizes[field.kind]
    slot = int(m.group(1))
    if m.group(2) is None:
        first, last = 0, 31
    else:
        first = int(m.group(2))
        last = int(m.group(3)) if m.group(3) is not None else first
    if last - first + 1 != size or first % size != 0 or last > 31:
        error(f'{field.name}: place {field.place_text} does not fit a {size}-bit '
              f'{field.kind} field')
    field.slot, field.first, field.last = slot, first, last
    field.offset = (slot * 32 + first) // size


def main():
    if len(sys.argv) != 3:
        sys.exit('usage: gen_tree.py tree.def OUTDIR')
    s = read_sections(sys.argv[1])
    node_kinds = [l for _, l in s['node kinds']]
    entity_kinds = [l for _, l in s['entity kinds']]
    nk_index = {k: i for i, k in enumerate(node_kinds)}
    ek_index = {k: i for i, k in enumerate(entity_kinds)}
    if len(node_kinds) != NODE_KIND_COUNT:
        error(f'node kinds: expected {NODE_KIND_COUNT}, got {len(node_kinds)}')
    if len(entity_kinds) != ENTITY_KIND_COUNT:
        error(f'entity kinds: expected {ENTITY_KIND_COUNT}, got {len(entity_kinds)}')

    field_kinds, sizes, kind_counts = [], {}, {}
    for _, line in s['field kinds']:
        literal, size, count = cells(line)
        short = literal[:-len('_Field')]
        field_kinds.append(short)
        sizes[short] = int(size)
        kind_counts[short] = int(count)
        if 32 % int(size):
            error(f'{literal}: size {size} does not divide 32')
    if len(field_kinds) != FIELD_KIND_COUNT:
        error(f'field kinds: expected {FIELD_KIND_COUNT}, got {len(field_kinds)}')

    # Classes: names usable in member lists.
    node_classes, entity_classes = {}, {}

    members = parse_members

    range_classes = []
    for _, line in s['node range classes']:
        name, mem, within, forms = cells(line, 4)
        node_classes[name] = (members(mem, nk_index, node_classes, name), 'range', forms)
        range_classes.append((name, within))
        ms = sorted(node_classes[name][0])
        if ms != list(range(ms[0], ms[-1] + 1)):
            error(f'range class {name} is not an interval')
    for name, within in range_classes:
        if within != '-' and not node_classes[name][0] <= node_classes[within][0]:
            error(f'range class {name} is not within {within}')
    set_classes = []
    for _, line in s['node set classes']:
        name, mem, forms = cells(line, 3)
        node_classes[name] = (members(mem, nk_index, node_classes, name), 'set', forms)
        set_classes.append(name)
    if len(range_classes) != NODE_RANGE_CLASSES:
        error(f'node range classes: expected {NODE_RANGE_CLASSES}, got {len(range_classes)}')
    if len(set_classes) != NODE_SET_CLASSES:
        error(f'node set classes: expected {NODE_SET_CLASSES}, got {len(set_classes)}')
    for _, line in s['entity classes']:
        name, mem, forms = cells(line, 3)
        entity_classes[name] = (members(mem, ek_index, entity_classes, name), 'class', forms)
    if len(entity_classes) != ENTITY_CLASSES:
        error(f'entity classes: expected {ENTITY_CLASSES}, got {len(entity_classes)}')

    # Fields, numbered in row order.
    fields = [Field('Nkind', 'Node_Kind_Type', 's0:0-7', 'unchecked', 'plain', '', 0)]
    for _, line in s['node fields']:
        name, kind, place, check, setter, notes = cells(line, 6)
        fields.append(Field(name, kind, place, check, setter, notes, len(fields)))
    if len(fields) != NODE_FIELD_COUNT:
        error(f'node fields: expected {NODE_FIELD_COUNT}, got {len(fields)}')
    fields.append(Field('Ekind', 'Entity_Kind_Type', 's0:8-15', 'all', '-', '', len(fields)))
    for _, line in s['entity fields']:
        name, kind, place, check, through, notes = cells(line, 6)
        f = Field(name, kind, place, check, through, notes, len(fields))
        if through not in READ_THROUGH:
            error(f'{name}: unknown read-through {through!r}')
        else:
            f.type_only = READ_THROUGH[through]
        fields.append(f)
    if len(fields) - NODE_FIELD_COUNT != ENTITY_FIELD_COUNT:
        error(f'entity fields: expected {ENTITY_FIELD_COUNT}, '
              f'got {len(fields) - NODE_FIELD_COUNT}')
    by_name = {}
    for f in fields:
        if f.kind not in sizes:
            error(f'{f.name}: unknown field kind {f.kind!r}')
            f.kind = 'Flag'
        if f.name in by_name:
            error(f'field {f.name} appears twice')
        by_name[f.name] = f
        parse_place(f, sizes)
    for i, name in enumerate(HEADER_FIELDS):
        if fields[i].name != name:
            error(f'field {i}: expected header field {name}, got {fields[i].name}')
    for name, number in FIELD_NUMBERS.items():
        got = by_name[name].number if name in by_name else None
        if got != number:
            error(f'F_{name}: expected field {number}, got {got}')

    counts = {}
    for f in fields:
        counts[f.kind] = counts.get(f.kind, 0) + 1
    for k in field_kinds:
        if counts.get(k, 0) != kind_counts[k]:
            error(f'{k}_Field: expected {kind_counts[k]} fields, got {counts.get(k, 0)}')
    to_counts = {}
    for f in fields:
        to_counts[f.type_only] = to_counts.get(f.type_only, 0) + 1
    for k, n in TYPE_ONLY_COUNTS.items():
        if to_counts.get(k, 0) != n:
            error(f'{k}: expected {n} fields, got {to_counts.get(k, 0)}')

    # Places stated elsewhere must agree with the rows.
    for _, line in s['telling places']:
        name, kind, offset, type_only, place = cells(line, 5)
        f = by_name.get(name[2:])
        if f is None:
            error(f'{name}: no such field')
            continue
        if (f.kind + '_Field', f.offset, f.type_only, f.place_text) != (kind, int(offset),
                                                                         type_only, place):
            error(f'{name}: the rows give {f.kind}_Field offset {f.offset} {f.type_only} '
                  f'{f.place_text}, the places table {kind} offset {offset} {type_only} '
                  f'{place}')
    places = {(f.slot, f.first, f.last) for f in fields}
    if len(places) != DISTINCT_PLACES:
        error(f'distinct places: expected {DISTINCT_PLACES}, got {len(places)}')

    # Node field lists.
    def names_to_fields(text, what):
        result = []
        for n in [x.strip() for x in text.split(',') if x.strip() and x.strip() != '-']:
            if n not in by_name:
                error(f'{what}: unknown field {n!r}')
            else:
                result.append(by_name[n])
        return result

    groups = {}
    for _, line in s['node groups']:
        g, kinds, names = cells(line, 3)
        groups[g] = (members(kinds, nk_index, {}, f'group {g}'),
                     names_to_fields(names, f'group {g}'))
    node_lists, node_sizes = [None] * len(node_kinds), [0] * len(node_kinds)
    seen = set()
    for _, line in s['node kind fields']:
        kind, size, length, gnames, further = cells(line, 5)
        if kind not in nk_index:
            error(f'node kind fields: unknown kind {kind!r}')
            continue
        k = nk_index[kind]
        seen.add(k)
        chosen = set(range(len(HEADER_FIELDS)))
        for g in gnames.split():
            if g == '-':
                continue
            if g not in groups or k not in groups[g][0]:
                error(f'{kind}: group {g} does not hold it')
                continue
            chosen |= {f.number for f in groups[g][1]}
        chosen |= {f.number for f in names_to_fields(further, kind)}
        for g, (gk, _) in groups.items():
            if k in gk and g not in gnames.split():
                error(f'{kind}: lacks group {g}')
        lst = sorted(chosen)
        node_lists[k] = lst
        if len(lst) != int(length):
            error(f'{kind}: expected length {length}, got {len(lst)}')
        top = max(fields[n].slot for n in lst) + 1
        node_sizes[k] = int(size)
        if top != int(size):
            error(f'{kind}: size {size}, but the highest slot used is {top - 1}')
        if any(n >= NODE_FIELD_COUNT for n in lst):
            error(f'{kind}: holds an entity field')
    if seen != set(range(len(node_kinds))):
        error('node kind fields: not every node kind has a row')
        return
    total = sum(len(l) for l in node_lists)
    if total != NODE_LIST_VALUES:
        error(f'node list values: expected {NODE_LIST_VALUES}, got {total}')
    if total - len(HEADER_FIELDS) * len(node_kinds) != NODE_LIST_VALUES_BEYOND_HEADER:
        error(f'node list values beyond the header: expected '
              f'{NODE_LIST_VALUES_BEYOND_HEADER}, '
              f'got {total - len(HEADER_FIELDS) * len(node_kinds)}')
    histogram = {}
    for size in node_sizes:
        histogram[size] = histogram.get(size, 0) + 1
    if histogram != NODE_SIZE_HISTOGRAM:
        error(f'node sizes: expected {sorted(NODE_SIZE_HISTOGRAM.items())}, '
              f'got {sorted(histogram.items())}')

    # Entity field lists.
    common = []
    for _, line in s['entity common fields']:
        common += names_to_fields(line, 'common fields')
    if len(common) != ENTITY_COMMON_FIELDS:
        error(f'common entity fields: expected {ENTITY_COMMON_FIELDS}, got {len(common)}')
    egroups, order = {}, []
    for _, line in s['entity groups']:
        g, kinds, names = cells(line, 3)
        egroups[int(g)] = (members(kinds, ek_index, {}, f'entity group {g}'),
                           names_to_fields(names, f'entity group {g}'))
        order.append(int(g))
    if len(egroups) != ENTITY_GROUPS:
        error(f'entity groups: expected {ENTITY_GROUPS}, got {len(egroups)}')
    if order != list(range(1, len(order) + 1)):
        error('entity groups are not numbered 1, 2, ... in order')
    keys = [(-len(egroups[g][0]), egroups[g][1][0].number if egroups[g][1] else 0)
            for g in order]
    if keys != sorted(keys):
        error('entity groups are not ordered by their number of kinds, then first field')
    group_fields = sum(len(v[1]) for v in egroups.values())
    if group_fields != ENTITY_GROUP_FIELDS:
        error(f'entity group fields: expected {ENTITY_GROUP_FIELDS}, got {group_fields}')
    for what, lst in [('common fields', common)] + [(f'entity group {g}', v[1])
                                                    for g, v in egroups.items()]:
        numbers = [f.number for f in lst]
        if numbers != sorted(set(numbers)):
            error(f'{what}: not in ascending field order')
    owners = {}
    for f in common:
        owners.setdefault(f.number, []).append('common')
    for g, (_, lst) in egroups.items():
        for f in lst:
            owners.setdefault(f.number, []).append(g)
    for f in fields[NODE_FIELD_COUNT:]:
        if len(owners.get(f.number, [])) != 1:
            error(f'F_{f.name}: in {len(owners.get(f.number, []))} of the common fields and '
                  f'groups, not one')
    entity_lists, entity_sizes = [None] * len(entity_kinds), [0] * len(entity_kinds)
    defining_fields = node_lists[nk_index['N_Defining_Identifier']]
    for _, line in s['entity kind fields']:
        kind, size, length, gnames = cells(line, 4)
        if kind not in ek_index:
            error(f'entity kind fields: unknown kind {kind!r}')
            continue
        e = ek_index[kind]
        listed = {int(g) for g in gnames.replace(',', ' ').split() if g != '-'}
        holding = {g for g, (ks, _) in egroups.items() if e in ks}
        if listed != holding:
            error(f'{kind}: groups listed {sorted(listed)}, groups holding it '
                  f'{sorted(holding)}')
        chosen = {f.number for f in common}
        for g in holding:
            chosen |= {f.number for f in egroups[g][1]}
        lst = sorted(chosen)
        entity_lists[e] = lst
        if len(lst) != int(length):
            error(f'{kind}: expected length {length}, got {len(lst)}')
        top = max(fields[n].slot for n in lst) + 1
        entity_sizes[e] = int(size)
        if top != int(size):
            error(f'{kind}: size {size}, but the highest slot used is {top - 1}')
        if top > DEFINING_SLOTS:
            error(f'{kind}: uses slot {top - 1}, beyond the slots of an entity')
        check_overlap(kind, [fields[n] for n in lst + defining_fields])
    if None in entity_lists:
        error('entity kind fields: not every entity kind has a row')
        return
    total = sum(len(l) for l in entity_lists)
    if total != ENTITY_LIST_VALUES:
        error(f'entity list values: expected {ENTITY_LIST_VALUES}, got {total}')
    for k, lst in enumerate(node_lists):
        check_overlap(node_kinds[k], [fields[n] for n in lst])
    for k in DEFINING_KINDS:
        if node_lists[nk_index[k]] != defining_fields:
            error(f'{k}: its fields differ from those of N_Defining_Identifier')

    # Checks of the accessors against the lists.
    node_holders = {n: set() for n in range(NODE_FIELD_COUNT)}
    for k, lst in enumerate(node_lists):
        for n in lst:
            node_holders[n].add(k)
    entity_holders = {n: set() for n in range(NODE_FIELD_COUNT, len(fields))}
    for e, lst in enumerate(entity_lists):
        for n in lst:
            entity_holders[n].add(e)
    class_sets = [v[0] for v in node_classes.values()]
    for f in fields[1:NODE_FIELD_COUNT]:
        holders = node_holders[f.number]
        if f.extra not in ('parent', 'plain'):
            error(f'{f.name}: setter {f.extra!r} is neither parent nor plain')
        if f.extra == 'parent' and f.kind not in ('Node_Id', 'List_Id'):
            error(f'{f.name}: a {f.kind} setter cannot make a parent')
        if f.check == 'unchecked':
            m = re.match(r'held by ([^;]*)', f.notes)
            if not m:
                error(f'{f.name}: unchecked, but its notes name no holding kinds')
                continue
            said = (set(range(len(node_kinds))) if m.group(1) == 'every node'
                    else members(m.group(1), nk_index, {}, f.name))
            if said != holders:
                error(f'{f.name}: said to be held by {sorted(said)}, held by '
                      f'{sorted(holders)}')
            if (f.number >= len(HEADER_FIELDS) and len(holders) != 1
                    and holders not in class_sets):
                error(f'{f.name}: unchecked, but its kinds are neither one kind nor a class')
        else:
            admitted = members(f.check, nk_index, {}, f.name)
            if admitted != holders:
                error(f'{f.name}: admits {sorted(admitted - holders)} beyond its holders '
                      f'and lacks {sorted(holders - admitted)}')
    all_entities = set(range(len(entity_kinds)))
    for f in fields[NODE_FIELD_COUNT + 1:]:
        holders = entity_holders[f.number]
        m = re.search(r'Held by ((?:[\w ,]|\.\.)*)\.', f.notes)
        said = members(m.group(1), ek_index, {}, f.name) if m else None
        if f.check == 'all':
            if holders != all_entities:
                error(f'F_{f.name}: checked as all, held by {len(holders)} kinds')
        elif f.check in ('unchecked', 'see Notes'):
            if said is None and f.check == 'unchecked':
                error(f'F_{f.name}: unchecked, but its notes name no holding kinds')
            if said is not None and said != holders:
                error(f'F_{f.name}: said to be held by {sorted(said)}, held by '
                      f'{sorted(holders)}')
            if f.check == 'unchecked' and holders == all_entities:
                error(f'F_{f.name}: held by every kind, yet unchecked')
        else:
            admitted = members(f.check, ek_index, {}, f.name)
            if admitted != holders:
                error(f'F_{f.name}: admits {sorted(admitted - holders)} beyond its holders '
                      f'and lacks {sorted(holders - admitted)}')

    written = {f.name for f in fields[NODE_FIELD_COUNT + 1:] if is_hand_written(f)}
    for name in sorted(written - HAND_WRITTEN):
        error(f'F_{name}: its notes add an assertion, but no accessor is written by hand for it')
    for name in sorted(HAND_WRITTEN - written):
        error(f'F_{name}: written by hand, but its notes add no assertion')

    for first, last, figures in STRETCHES:
        got = {}
        for f in fields[first:last + 1]:
            keys = [f.kind, f.type_only]
            if f.number < NODE_FIELD_COUNT:
                keys.append('unchecked' if f.check == 'unchecked' else 'checked')
                if f.extra == 'parent':
                    keys.append(f'{f.kind} parent')
            else:
                keys.append(f.check if f.check in ('all', 'unchecked', 'see Notes')
                            else 'set')
            for key in keys:
                got[key] = got.get(key, 0) + 1
        for key, n in figures.items():
            if got.get(key, 0) != n:
                error(f'fields {first} .. {last}: expected {n} {key}, got {got.get(key, 0)}')

    if errors:
        return
    write_outputs(sys.argv[2], node_kinds, entity_kinds, field_kinds, sizes, fields,
                  node_lists, node_sizes, entity_lists, entity_sizes)
    write_kind_tests(sys.argv[2], node_kinds, entity_kinds, node_classes, range_classes,
                     set_classes, entity_classes, {f.name for f in fields[NODE_FIELD_COUNT:]})
    write_node_accessors(sys.argv[2], fields, nk_index)
    write_entity_accessors(sys.argv[2], fields, ek_index, entity_classes)
    write_kind_catalog(sys.argv[2])
    if not errors:
        flush_outputs()


def check_overlap(kind, flist):
    used = {}
    for f in flist:
        for bit in range(f.first, f.last + 1):
            other = used.get((f.slot, bit))
            if other is not None and other is not f:
                error(f'{kind}: F_{f.name} overlaps F_{other.name} at s{f.slot}:{bit}')
                return
            used[(f.slot, bit)] = f


HEADER = ('// Generated by ada/frontend/schema/gen_tree.py from ada/frontend/schema/tree.def;'
          ' do not edit.\n')


def array(items, per_line=12):
    items = list(items)
    lines = []
    for i in range(0, len(items), per_line):
        lines.append('    ' + ', '.join(str(x) for x in items[i:i + per_line]) + ',')
    return '\n'.join(lines)


def images(names):
    return '\n'.join(f'    "{n.upper()}",' for n in names)


def flattened(lists):
    starts, values = [0], []
    for lst in lists:
        values += lst
        starts.append(len(values))
    return starts, values


PENDING = {}
CATALOG = []
KIND_TESTS = {'node': [], 'node or-empty': [], 'node value': [], 'entity': [],
              'entity or-empty': [], 'entity value': []}


def write_if_changed(path, text):
    # Held until every table has been made without error.
    PENDING[path] = text


def flush_outputs():
    for path in PENDING:
        os.makedirs(os.path.dirname(path) or '.', exist_ok=True)
    for path, text in PENDING.items():
        write_file_if_changed(path, text)


def write_file_if_changed(path, text):
    try:
        with open(path, encoding='utf-8') as f:
            if f.read() == text:
                return
    except OSError:
        pass
    with open(path + '.tmp', 'w', encoding='utf-8') as f:
        f.write(text)
    os.replace(path + '.tmp', path)


def mask_words(members):
    words = [0, 0, 0, 0]
    for k in members:
        words[k // 64] |= 1 << (k % 64)
    return ', '.join(f'0x{w:016x}u' for w in words)


def interval(members):
    ms = sorted(members)
    return (ms[0], ms[-1]) if ms == list(range(ms[0], ms[-1] + 1)) else None


def write_kind_tests(outdir, node_kinds, entity_kinds, node_classes, range_classes,
                     set_classes, entity_classes, entity_fields):
    # (name, members, value form) for every node class, single kinds first.
    names = set()

    def unique(name):
        if name in names:
            error(f'two kind tests are named {name}')
        names.add(name)
        return name

    out = [HEADER, '#pragma once\n', '// Included by sinfo_nodes.h after Nkind.\n',
           'namespace Sinfo::Nodes {\n']
    out.append('inline bool Kind_In(const uint64_t (&set)[4], uint8_t k) {')
    out.append('  return (set[k >> 6] >> (k & 63)) & 1;\n}\n')
    out.append('inline bool Is_Node_Id(Node_Id n) {')
    out.append('  return static_cast<uint32_t>(n) <= 1\'999\'999\'999u;\n}\n')

    def node_forms(base, body):
        node = unique('Is_Node_With_Etype' if base == 'Node_With_Etype' else f'Is_{base}_Node')
        KIND_TESTS['node'].append(node)
        KIND_TESTS['node or-empty'].append(node + '_Or_Empty')
        out.append(f'inline bool {node}(Node_Id n) {{\n  {body}\n}}')
        out.append(f'inline bool {unique(node + "_Or_Empty")}(Node_Id n) {{')
        out.append(f'  return n == 0 || (Is_Node_Id(n) && {node}(n));\n}}')

    for i, k in enumerate(node_kinds):
        node_forms(k[2:], f'return Nkind(n) == {k};')
    for name, _ in range_classes:
        lo, hi = interval(node_classes[name][0])
        node_forms(name, f'return static_cast<uint8_t>(Nkind(n) - {lo}) <= {hi - lo};')
    for name in set_classes:
        members = node_classes[name][0]
        out.append(f'inline constexpr uint64_t {name}_Set[4] = {{{mask_words(members)}}};')
        out.append(f'inline bool {unique("Is_" + name + "_Kind")}(uint8_t k) {{')
        out.append(f'  return Kind_In({name}_Set, k);\n}}')
        KIND_TESTS['node value'].append(f'Is_{name}_Kind')
        node_forms(name, f'return Is_{name}_Kind(Nkind(n));')
    out.append('\n} // namespace Sinfo::Nodes')
    write_if_changed(os.path.join(outdir, 'sinfo_nodes_kinds.h'), '\n'.join(out) + '\n')

    out = [HEADER, '#pragma once\n', '// Included by einfo_entities.h after Ekind.\n',
           'namespace Einfo::Entities {\n']

    def entity_forms(base, body):
        # A kind test named like an entity attribute (Is_Package_Body_Entity) takes the
        # kind's full name: Is_E_Package_Body_Entity.
        entity = f'Is_{base}_Entity'
        if entity[:-len('_Entity')] + '_Entity' in entity_fields or entity in entity_fields:
            entity = f'Is_E_{base}_Entity'
        entity = unique(entity)
        KIND_TESTS['entity'].append(entity)
        KIND_TESTS['entity or-empty'].append(entity + '_Or_Empty')
        out.append(f'inline bool {entity}(Node_Id e) {{\n  {body}\n}}')
        out.append(f'inline bool {unique(entity + "_Or_Empty")}(Node_Id e) {{')
        out.append(f'  return e == 0 || (Sinfo::Nodes::Is_Node_Id(e) && {entity}(e));\n}}')

    for k in entity_kinds:
        entity_forms(k[2:], f'return Ekind(e) == {k};')
    for name, (members, _, forms) in entity_classes.items():
        span = interval(members)
        if 'value' in forms:
            out.append(f'inline constexpr uint64_t {name}_Set[4] = {{{mask_words(members)}}};')
            out.append(f'inline bool {unique("Is_" + name + "_Kind")}(uint8_t k) {{')
            out.append(f'  return Sinfo::Nodes::Kind_In({name}_Set, k);\n}}')
            KIND_TESTS['entity value'].append(f'Is_{name}_Kind')
            entity_forms(name, f'return Is_{name}_Kind(Ekind(e));')
        elif span:
            entity_forms(name, f'return static_cast<uint8_t>(Ekind(e) - {span[0]}) <= '
                               f'{span[1] - span[0]};')
        else:
            out.append(f'inline constexpr uint64_t {name}_Set[4] = {{{mask_words(members)}}};')
            entity_forms(name, f'return Sinfo::Nodes::Kind_In({name}_Set, Ekind(e));')
    out.append('\n} // namespace Einfo::Entities')
    write_if_changed(os.path.join(outdir, 'einfo_entities_kinds.h'), '\n'.join(out) + '\n')


# C++ type of each field kind's values, and the read default of a stored 0.
VALUE_TYPES = {
    'Flag': 'bool', 'Node_Id': 'Node_Id', 'List_Id': 'List_Id', 'Elist_Id': 'Elist_Id',
    'Name_Id': 'Types::Name_Id', 'String_Id': 'Stringt::String_Id', 'Uint': 'Uintp::Uint',
    'Valid_Uint': 'Uintp::Uint', 'Unat': 'Uintp::Uint', 'Upos': 'Uintp::Uint',
    'Nonzero_Uint': 'Uintp::Uint', 'Ureal': 'Urealp::Ureal',
    'Source_File_Index': 'Types::Int', 'Source_Ptr': 'Types::Source_Ptr',
    'Small_Paren_Count_Type': 'Types::Int', 'Union_Id': 'Types::Int',
}
# The line of the first accessor's declaration in the specification the messages name.
FIRST_ACCESSOR_LINE = 3202


def accessor_lines(fields):
    # Unchecked: the two declarations take three lines. Checked with a alternatives: 2a + 3
    # lines, the getter's precondition on the second, the setter's a + 1 below it.
    line, lines = FIRST_ACCESSOR_LINE, {}
    for f in fields[1:NODE_FIELD_COUNT]:
        if f.check == 'unchecked':
            line += 3
            continue
        a = max(2, len([x for x in f.check.split(',') if x.strip()]))
        lines[f.number] = (line + 1, line + a + 2)
        line += 2 * a + 3
    return lines


def write_node_accessors(outdir, fields, nk_index):
    lines = accessor_lines(fields)
    sets, out = {}, [HEADER, '#pragma once\n', '// Included by sinfo_nodes.h after the kind tests.\n',
                     'namespace Sinfo::Nodes {\n']
    body = []
    for f in fields[1:NODE_FIELD_COUNT]:
        t = VALUE_TYPES[f.kind]
        word = f'Atree::Access_Word(n, {f.slot})'
        check_get = check_set = ''
        if f.check != 'unchecked':
            members = frozenset(parse_members(f.check, nk_index, None, f.name))
            if members not in sets:
                sets[members] = f'Admits_{len(sets)}'
                out.append(f'inline constexpr uint64_t {sets[members]}[4] = '
                           f'{{{mask_words(members)}}};')
            test = f'!Is_Node_Id(n) || !Kind_In({sets[members]}, Nkind(n))'
            g, st = lines[f.number]
            check_get = f'  if ({test}) [[unlikely]]\n    Raise_Precondition({g});\n'
            check_set = f'  if ({test}) [[unlikely]]\n    Raise_Precondition({st});\n'
        width = f.last - f.first + 1
        if width == 32:
            raw = f'static_cast<Types::Int>({word})'
            if f.kind == 'Elist_Id':
                value = f'Types::Int v = {raw};\n  return v == 0 ? No_Elist : v;'
            elif f.kind == 'Uint':
                value = (f'Types::Int v = {raw};\n'
                         f'  return v == 0 ? Uintp::No_Uint : static_cast<Uintp::Uint>(v);')
            elif t in ('Types::Int', 'Node_Id', 'List_Id', 'Types::Name_Id',
                       'Stringt::String_Id', 'Types::Source_Ptr'):
                value = f'return {raw};'
            else:
                value = f'return static_cast<{t}>({raw});'
            store = f'  {word} = static_cast<uint32_t>(static_cast<Types::Int>(val));\n'
        else:
            mask = (1 << width) - 1
            value = f'return static_cast<{t}>(({word} >> {f.first}) & 0x{mask:x}u);'
            store = (f'  uint32_t& w = {word};\n'
                     f'  w = (w & ~(0x{mask:x}u << {f.first})) | '
                     f'((static_cast<uint32_t>(val) & 0x{mask:x}u) << {f.first});\n')
        link = ''
        if f.extra == 'parent' and f.kind == 'Node_Id':
            link = '  if (val != Types::Empty && val != Atree::Error_Node)\n    Atree::Set_Parent_Link(val, n);\n'
        elif f.extra == 'parent':
            link = ('  if (val != Nlists::No_List && val != Nlists::Error_List)\n'
                    '    Nlists::Set_List_Parent(val, n);\n')
        body.append(f'inline {t} {f.name}(Node_Id n) {{\n{check_get}  {value}\n}}')
        body.append(f'inline void Set_{f.name}(Node_Id n, {t} val) {{\n{check_set}{link}{store}}}')
    out.append('')
    out += body
    out.append('\n} // namespace Sinfo::Nodes')
    write_if_changed(os.path.join(outdir, 'sinfo_nodes_access.h'), '\n'.join(out) + '\n')

    # Every accessor once more, as data, for the tests that go over all of them.
    out = [HEADER, '#pragma once\n', '#include "ada/frontend/tree/sinfo_nodes.h"\n',
           'namespace Sinfo::Nodes::Catalog {\n', 'struct Accessor {',
           '  Tree_Field Field;', '  bool Checked, Parent;',
           '  Types::Int Getter_Line, Setter_Line; // 0 when unchecked',
           '  Types::Int (*Get)(Node_Id);', '  void (*Set)(Node_Id, Types::Int);', '};\n',
           f'inline const Accessor Accessors[{NODE_FIELD_COUNT - 1}] = {{']
    for f in fields[1:NODE_FIELD_COUNT]:
        t = VALUE_TYPES[f.kind]
        g, st = lines.get(f.number, (0, 0))
        out.append(f'    {{F_{f.name}, {str(f.check != "unchecked").lower()}, '
                   f'{str(f.extra == "parent").lower()}, {g}, {st},')
        out.append(f'     [](Node_Id n) {{ return static_cast<Types::Int>({f.name}(n)); }},')
        out.append(f'     [](Node_Id n, Types::Int v) {{ Set_{f.name}(n, static_cast<{t}>(v)); }}}},')
    out.append('};\n')
    out.append('struct Kind_Test {\n  const char* Name;\n  bool (*Test)(Node_Id);\n};')
    out.append('struct Value_Test {\n  const char* Name;\n  bool (*Test)(uint8_t);\n};')
    write_if_changed(os.path.join(outdir, 'sinfo_nodes_catalog.h'), '\n'.join(out) + '\n')
    CATALOG.extend(out)


# Entity accessors. The precondition lines follow a declaration file whose first entity
# accessor stands at line 1609: an accessor checked as "all" takes two lines for its getter
# and three for its setter; one checked against a set of a alternatives (at least two) takes
# 1 + ceil(a / 2) + 1 lines for each; an unchecked one three lines in all. The body lines
# follow a body file whose first accessor starts at line 100, eight lines per accessor; an
# assertion of a getter is its body's third line, of a setter its body's seventh (a second
# assertion the eighth).
FIRST_ENTITY_ACCESSOR_LINE = 1609
FIRST_ENTITY_BODY_LINE = 100
ENTITY_VALUE_TYPES = dict(VALUE_TYPES, Mechanism_Type='Mechanism_Type',
                          Convention_Id='Snames::Convention_Id',
                          Component_Alignment_Kind='Component_Alignment_Kind')
TYPE_FUNCTIONS = {'Base_Type_Only': 'Einfo::Utils::Base_Type_Of',
                  'Impl_Base_Type_Only': 'Einfo::Utils::Full_Base_Type',
                  'Root_Type_Only': 'Einfo::Utils::Root_Type_Of'}
# The rows whose accessors are written by hand (einfo_entities.cc): a row that gains or loses
# an assertion of its own must be matched there.
HAND_WRITTEN = {
    'Can_Use_Internal_Rep', 'Corresponding_Equality', 'Discriminant_Constraint',
    'Dt_Entry_Count', 'Dt_Offset_To_Top_Func', 'Dt_Position', 'Entry_Bodies_Array',
    'Has_Dispatch_Table', 'Has_First_Controlling_Parameter_Aspect', 'Has_Private_Extension',
    'Has_Unsigned_Base_Range_Aspect', 'Itype_Printed', 'No_Tagged_Streams_Pragma',
    'Nonzero_Is_True', 'Prival', 'Static_Initialization', 'Thunk_Entity', 'Wrapped_Entity'}
# Preconditions of the rows written by hand, where their notes name one.
HAND_PRECONDITIONS = {'Thunk_Entity': 'E_Function, E_Procedure',
                      'Wrapped_Entity': 'E_Function, E_Procedure'}


def is_hand_written(f):
    # The rows whose notes add an assertion are written by hand in einfo_entities.cc.
    return f.check == 'see Notes' or 'assert' in f.notes


def entity_accessor_lines(fields):
    line, body, lines = FIRST_ENTITY_ACCESSOR_LINE, FIRST_ENTITY_BODY_LINE, {}
    for f in fields[NODE_FIELD_COUNT + 1:]:
        check = HAND_PRECONDITIONS.get(f.name, f.check)
        if f.name == 'Discriminant_Constraint':
            check = 'unchecked'
        if check in ('unchecked', 'see Notes'):
            g = s = 0
            line += 3
        elif check == 'all':
            g, s = line, line + 2
            line += 5
        else:
            a = max(2, len([x for x in check.split(',') if x.strip()]))
            step = 1 + (a + 1) // 2 + 1
            g, s = line, line + step
            line += 2 * step
        lines[f.number] = (g, s, body + 2, body + 6)
        body += 8
    return lines


def entity_value(f, t, word):
    width = f.last - f.first + 1
    if width == 32:
        raw = f'static_cast<Types::Int>({word})'
        if f.kind == 'Elist_Id':
            return f'Types::Int v = {raw};\n  return v == 0 ? Sinfo::Nodes::No_Elist : v;'
        if f.kind == 'Uint':
            return (f'Types::Int v = {raw};\n'
                    f'  return v == 0 ? Uintp::No_Uint : static_cast<Uintp::Uint>(v);')
        if t in ('Types::Int', 'Node_Id', 'List_Id', 'Elist_Id', 'Mechanism_Type'):
            return f'return {raw};'
        return f'return static_cast<{t}>({raw});'
    mask = (1 << width) - 1
    return f'return static_cast<{t}>(({word} >> {f.first}) & 0x{mask:x}u);'


def entity_store(f, word):
    width = f.last - f.first + 1
    if width == 32:
        return f'  {word} = static_cast<uint32_t>(static_cast<Types::Int>(val));\n'
    mask = (1 << width) - 1
    return (f'  uint32_t& w = {word};\n'
            f'  w = (w & ~(0x{mask:x}u << {f.first})) | '
            f'((static_cast<uint32_t>(val) & 0x{mask:x}u) << {f.first});\n')


def write_entity_accessors(outdir, fields, ek_index, entity_classes):
    lines = entity_accessor_lines(fields)
    sets = {}
    out = [HEADER, '#pragma once\n', '// Included by einfo_entities.h after the kind tests.\n',
           'namespace Einfo::Entities {\n']
    out.append('// The lines of each entity field\'s messages, indexed by field - First_Entity_Field:')
    out.append('// the getter\'s and setter\'s preconditions (0 where there is none) and the first')
    out.append('// body assertion of each.')
    out.append('struct Accessor_Lines {\n  Types::Int Getter_Pre, Setter_Pre, Getter_Body, '
               'Setter_Body;\n};')
    out.append(f'inline constexpr Accessor_Lines Entity_Accessor_Lines[{ENTITY_FIELD_COUNT}] = {{')
    out.append('    {0, 0, 0, 0}, // Ekind')
    for f in fields[NODE_FIELD_COUNT + 1:]:
        g, st, bg, bs = lines[f.number]
        out.append(f'    {{{g}, {st}, {bg}, {bs}}}, // {f.name}')
    out.append('};\n')
    out.append('inline constexpr const Accessor_Lines& Lines_Of(Sinfo::Nodes::Tree_Field f) {')
    out.append('  return Entity_Accessor_Lines[f - Sinfo::Nodes::First_Entity_Field];\n}\n')
    body, decls = [], []
    for f in fields[NODE_FIELD_COUNT + 1:]:
        t = ENTITY_VALUE_TYPES[f.kind]
        g, st, bg, bs = lines[f.number]
        if is_hand_written(f):
            decls.append(f'{t} {f.name}(Node_Id e);')
            decls.append(f'void Set_{f.name}(Node_Id e, {t} val);')
            continue
        check_get = check_set = ''
        if f.check == 'all':
            check_get = f'  if (!Is_Entity_Id(e)) [[unlikely]]\n    Raise_Precondition({g});\n'
            check_set = f'  if (!Is_Entity_Id(e)) [[unlikely]]\n    Raise_Precondition({st});\n'
        elif f.check != 'unchecked':
            members = frozenset(parse_members(f.check, ek_index, None, f.name))
            if members not in sets:
                sets[members] = f'Admits_{len(sets)}'
                out.append(f'inline constexpr uint64_t {sets[members]}[4] = '
                           f'{{{mask_words(members)}}};')
            for line, which in ((g, 'get'), (st, 'set')):
                text = (f'  if (!Sinfo::Nodes::Is_Node_Id(e)) [[unlikely]]\n'
                        f'    Raise_Precondition({line});\n'
                        f'  if (!Sinfo::Nodes::Kind_In({sets[members]}, Ekind(e))) [[unlikely]]\n'
                        f'    Raise_Precondition({line});\n')
                if which == 'get':
                    check_get = text
                else:
                    check_set = text
        holder = 'e'
        base_check = ''
        if f.type_only != 'No_Type_Only':
            holder = 'h'
            check_get += f'  Node_Id h = {TYPE_FUNCTIONS[f.type_only]}(e);\n'
            base_check = (f'  if (!Einfo::Utils::Is_Base_Type(e)) [[unlikely]]\n'
                          f'    Raise_Body_Assertion({bs});\n')
        value = entity_value(f, t, f'Atree::Access_Word({holder}, {f.slot})')
        store = entity_store(f, f'Atree::Access_Word(e, {f.slot})')
        body.append(f'inline {t} {f.name}(Node_Id e) {{\n{check_get}  {value}\n}}')
        body.append(f'inline void Set_{f.name}(Node_Id e, {t} val) {{\n{check_set}{base_check}'
                    f'{store}}}')
    out.append('')
    out.append('// The accessors written by hand (einfo_entities.cc).')
    out += decls
    out.append('')
    out += body
    out.append('\n} // namespace Einfo::Entities')
    write_if_changed(os.path.join(outdir, 'einfo_entities_access.h'), '\n'.join(out) + '\n')

    # Every entity accessor once more, as data, for the tests that go over all of them.
    out = [HEADER, '#pragma once\n', '#include "ada/frontend/tree/einfo_utils.h"\n',
           'namespace Einfo::Entities::Catalog {\n', 'enum Check_Form : uint8_t {',
           '  Unchecked,\n  All,\n  Kinds,\n  See_Notes,\n};\n', 'struct Accessor {',
           '  Sinfo::Nodes::Tree_Field Field;', '  Check_Form Check;',
           '  bool Hand_Written;', '  uint64_t Admitted[2]; // the kinds the check lets through',
           '  Types::Int (*Get)(Node_Id);', '  void (*Set)(Node_Id, Types::Int);', '};\n',
           f'inline const Accessor Accessors[{ENTITY_FIELD_COUNT - 1}] = {{']
    all_kinds = set(range(ENTITY_KIND_COUNT))
    for f in fields[NODE_FIELD_COUNT + 1:]:
        t = ENTITY_VALUE_TYPES[f.kind]
        if f.check == 'all':
            form, admitted = 'All', all_kinds
        elif f.check == 'unchecked':
            form, admitted = 'Unchecked', all_kinds
        elif f.check == 'see Notes':
            form, admitted = 'See_Notes', all_kinds
        else:
            form, admitted = 'Kinds', parse_members(f.check, ek_index, None, f.name)
        words = mask_words(admitted).split(', ')[:2]
        out.append(f'    {{Sinfo::Nodes::F_{f.name}, {form}, '
                   f'{str(is_hand_written(f)).lower()}, {{{", ".join(words)}}},')
        out.append(f'     [](Node_Id e) {{ return static_cast<Types::Int>({f.name}(e)); }},')
        out.append(f'     [](Node_Id e, Types::Int v) {{ Set_{f.name}(e, static_cast<{t}>(v)); }}}},')
    out.append('};\n')
    out.append('} // namespace Einfo::Entities::Catalog')
    write_if_changed(os.path.join(outdir, 'einfo_entities_catalog.h'), '\n'.join(out) + '\n')


def write_kind_catalog(outdir):
    out = list(CATALOG)
    out.append('}  // namespace Sinfo::Nodes::Catalog\n')
    out.append('#include "ada/frontend/tree/einfo_entities.h"\n')
    out.append('namespace Sinfo::Nodes::Catalog {\n')
    for form, names in KIND_TESTS.items():
        ident = form.title().replace(' ', '_').replace('-', '_') + '_Tests'
        prefix = 'Einfo::Entities::' if form.startswith('entity') else ''
        kind = 'Value_Test' if form.endswith('value') else 'Kind_Test'
        out.append(f'inline constexpr {kind} {ident}[{len(names)}] = {{')
        out += [f'    {{"{n}", {prefix}{n}}},' for n in names]
        out.append('};\n')
    out.append('} // namespace Sinfo::Nodes::Catalog')
    write_if_changed(os.path.join(outdir, 'sinfo_nodes_catalog.h'), '\n'.join(out) + '\n')


def kind_enumeration(out, what, kinds):
    out.append(f'inline constexpr int {what}_Kind_Count = {len(kinds)};')
    out.append(f'enum {what}_Kind : uint8_t {{')
    out += [f'  {k} = {i},' for i, k in enumerate(kinds)]
    out.append('};\n')
    out.append(f'inline constexpr std::string_view {what}_Kind_Images[{what}_Kind_Count] = {{')
    out.append(images(kinds))
    out.append('};\n')


def kind_tables(out, what, starts, values, sizes):
    out.append(f'// The field list of kind K is {what}_Field_Values[{what}_Field_Starts[K] ..')
    out.append(f'// {what}_Field_Starts[K + 1] - 1], in ascending field order.')
    out.append(f'inline constexpr uint16_t {what}_Field_Starts[{what}_Kind_Count + 1] = {{')
    out.append(array(starts))
    out.append('};')
    out.append(f'inline constexpr uint16_t {what}_Field_Values[{len(values)}] = {{')
    out.append(array(values, 16))
    out.append('};\n')
    out.append(f'inline constexpr int32_t {what}_Size_In_Slots[{what}_Kind_Count] = {{')
    out.append(array(sizes))
    out.append('};\n')


def write_outputs(outdir, node_kinds, entity_kinds, field_kinds, sizes, fields, node_lists,
                  node_sizes, entity_lists, entity_sizes):
    n_starts, n_values = flattened(node_lists)
    e_starts, e_values = flattened(entity_lists)
    out = [HEADER, '#pragma once\n', '#include <cstdint>', '#include <string_view>\n',
           'namespace Sinfo::Nodes {\n']
    kind_enumeration(out, 'Node', node_kinds)
    out.append(f'inline constexpr int Field_Kind_Count = {len(field_kinds)};')
    out.append('enum Field_Kind : uint8_t {')
    out += [f'  {k}_Field = {i},' for i, k in enumerate(field_kinds)]
    out.append('};\n')
    out.append('// Size in bits of a field of each kind.')
    out.append('inline constexpr uint8_t Field_Size[Field_Kind_Count] = {')
    out.append(array(sizes[k] for k in field_kinds))
    out.append('};\n')
    out.append('enum Type_Only_Kind : uint8_t {')
    out.append('  No_Type_Only = 0,\n  Base_Type_Only = 1,\n  Impl_Base_Type_Only = 2,'
               '\n  Root_Type_Only = 3,')
    out.append('};\n')
    out.append(f'inline constexpr int Tree_Field_Count = {len(fields)};')
    out.append(f'inline constexpr int First_Entity_Field = {NODE_FIELD_COUNT};')
    out.append('enum Tree_Field : uint16_t {')
    out += [f'  F_{f.name} = {f.number},' for f in fields]
    out.append('};\n')
    out.append('inline constexpr std::string_view Tree_Field_Images[Tree_Field_Count] = {')
    out.append(images('F_' + f.name for f in fields))
    out.append('};\n')
    out.append('struct Field_Descriptor {\n  Field_Kind Kind;\n  int32_t Offset; // in units '
               'of the kind\'s size, from bit 0 of slot 0\n  Type_Only_Kind Type_Only;\n};\n')
    out.append('inline constexpr Field_Descriptor Field_Descriptors[Tree_Field_Count] = {')
    out += [f'    {{{f.kind}_Field, {f.offset}, {f.type_only}}}, // {f.number} {f.name}'
            for f in fields]
    out.append('};\n')
    out.append('// The syntactic fields: the node and list children that a tree walk visits.')
    out.append('inline constexpr bool Is_Syntactic_Field[Tree_Field_Count] = {')
    out.append(array(str(f.number < NODE_FIELD_COUNT and f.extra == 'parent').lower()
                     for f in fields))
    out.append('};\n')
    kind_tables(out, 'Node', n_starts, n_values, node_sizes)
    out.append('} // namespace Sinfo::Nodes')
    write_if_changed(os.path.join(outdir, 'sinfo_nodes_data.h'), '\n'.join(out) + '\n')

    out = [HEADER, '#pragma once\n', '#include "ada/frontend/tree/sinfo_nodes_data.h"\n',
           '#include <cstdint>', '#include <string_view>\n', 'namespace Einfo::Entities {\n']
    kind_enumeration(out, 'Entity', entity_kinds)
    kind_tables(out, 'Entity', e_starts, e_values, entity_sizes)
    out.append('} // namespace Einfo::Entities')
    write_if_changed(os.path.join(outdir, 'einfo_entities_data.h'), '\n'.join(out) + '\n')


if __name__ == '__main__':
    main()
    if errors:
        print('error: the tree schema does not hold:', file=sys.stderr)
        for e in errors:
            print('  ' + e, file=sys.stderr)
        sys.exit(1)
