"""dups/, the duplicate finder's tree with its groups known by construction, and its manifests.

Every draw from the tree's random generator, and every new id, keeps its place: moving one changes
the files after it (see make-corpus.py)."""

import hashlib
import math
import os
import random
import stat

from corpus.content import EARLIEST, KiB, MiB, POOL_SIZE, TIME_SPAN, escaped, log, odd_name, set_mtime, tag


class Recipe:
    """One name in dups/. Equal keys mean equal bytes; names sharing an inode key are hard links."""

    def __init__(self, kind, key, size, pieces, patches, inode=None):
        self.kind, self.key, self.size, self.pieces, self.patches, self.inode = kind, key, size, pieces, patches, inode


class DupsTree:
    def __init__(self, root, settings, pool):
        self.root = root
        self.settings = settings
        self.pool = pool
        self.rng = random.Random(settings.seed * 7 + 2)
        self.folders = []
        self.recipes = []
        self.last_id = 0

    def new_id(self):
        self.last_id += 1
        return self.last_id

    def log_uniform(self, low, high):
        return int(math.exp(self.rng.uniform(math.log(low), math.log(high))))

    def add(self, kind, key, size, pieces, patches, inode=None):
        self.recipes.append(Recipe(kind, key, size, pieces, patches, inode))

    def build(self):
        """Builds the tree; returns [(relative path, recipe)] in the order the names were made."""
        os.mkdir(self.root)
        self.make_folders()
        self.plan_files()
        return self.place_files()

    def make_folders(self):
        rng = self.rng
        self.top_count = self.settings.scaled(30, 3)
        for a in range(self.top_count):
            top = b"a%02d" % a
            os.mkdir(self.root + b"/" + top)
            for b in range(20):
                folder = top + b"/b%02d" % b
                os.mkdir(self.root + b"/" + folder)
                self.folders.append(folder)
                if rng.random() < 0.2:
                    inner = folder + b"/c%d" % b
                    os.mkdir(self.root + b"/" + inner)
                    self.folders.append(inner)
        for name in (b"with space", b"quote'single", "\u4e2d\u6587".encode(), b"inv\xffutf8"):
            os.mkdir(self.root + b"/" + name)
            self.folders.append(name)

    def plan_files(self):
        """Every file meant to be unique starts with an id of its own, so that no two are equal by
        chance; the near misses differ exactly where a finder's shortcuts would look past."""
        rng, scaled, add, size_between = self.rng, self.settings.scaled, self.add, self.log_uniform
        for _ in range(scaled(13000, 100)):
            size, own = size_between(8, 512 * KiB), self.new_id()
            add("unique", ("u", own), size, [(size, rng.randrange(POOL_SIZE))], [(0, tag(own))])
        for _ in range(scaled(600, 5)):
            add("zero", ("z",), 0, [], [])
        for _ in range(scaled(1200, 10)):
            size, group, offset = size_between(16, MiB), self.new_id(), rng.randrange(POOL_SIZE)
            for _ in range(rng.choice((2, 2, 2, 3, 3, 4, 5, 6))):
                add("dup", ("d", group), size, [(size, offset)], [(0, tag(group))])
        for _ in range(scaled(4, 1)):
            size, group, offset = rng.randrange(16 * MiB, 40 * MiB), self.new_id(), rng.randrange(POOL_SIZE)
            for _ in range(2):
                add("dup-large", ("d", group), size, [(size, offset)], [(0, tag(group))])
        for _ in range(scaled(20, 2)):
            group, offset = self.new_id(), rng.randrange(POOL_SIZE)
            for _ in range(2):
                add("dup-64KiB", ("d", group), 65536, [(65536, offset)], [(0, tag(group))])
        for _ in range(scaled(20, 2)):
            for _ in range(2):
                own = self.new_id()
                add("samesize-64KiB", ("u", own), 65536, [(65536, rng.randrange(POOL_SIZE))], [(0, tag(own))])
        for index in range(scaled(300, 5)):
            size, members = size_between(65537, MiB), rng.choice((3, 4))
            if index % 5 == 0:  # equal but for the byte at 65535, the last of the first 64 KiB
                group, offset = self.new_id(), rng.randrange(POOL_SIZE)
                for m in range(members):
                    own = self.new_id()
                    add("samesize-diff-at-65535", ("u", own), size, [(size, offset)],
                        [(0, tag(group)), (65535, bytes([m]))])
            else:
                for m in range(members):
                    own = self.new_id()
                    add("samesize-diff-head", ("u", own), size, [(size, rng.randrange(POOL_SIZE))], [(0, tag(own))])
        for _ in range(scaled(200, 3)):
            size = size_between(16, 65535)
            for _ in range(3):
                own = self.new_id()
                add("samesize-small", ("u", own), size, [(size, rng.randrange(POOL_SIZE))], [(0, tag(own))])
        for index in range(scaled(150, 4)):
            size, members = size_between(65536 + 16, 4 * MiB), rng.choice((2, 3))
            group, head = self.new_id(), rng.randrange(POOL_SIZE)
            if index % 4 == 0:  # equal but for the last byte
                for m in range(members):
                    own = self.new_id()
                    add("samehead-diff-last-byte", ("u", own), size, [(size, head)],
                        [(0, tag(group)), (size - 1, bytes([m]))])
            else:
                for m in range(members):
                    own = self.new_id()
                    add("samehead-diff-tail", ("u", own), size,
                        [(65536, head), (size - 65536, rng.randrange(POOL_SIZE))],
                        [(0, tag(group)), (size - 8, tag(own))])
        for _ in range(scaled(10, 1)):  # 65537 bytes that differ only in the last one
            group, head = self.new_id(), rng.randrange(POOL_SIZE)
            for m in range(2):
                own = self.new_id()
                add("samehead-65537", ("u", own), 65537, [(65537, head)], [(0, tag(group)), (65536, bytes([m]))])
        for index in range(scaled(300, 3)):  # one inode under several names, every third with a copy
            size, own, offset = size_between(KiB, 256 * KiB), self.new_id(), rng.randrange(POOL_SIZE)
            for _ in range(1 + rng.randrange(1, 4)):
                add("hardlink", ("h", own), size, [(size, offset)], [(0, tag(own))], ("ino", own))
            if index % 3 == 0:
                add("hardlink-plus-copy", ("h", own), size, [(size, offset)], [(0, tag(own))])

    def place_files(self):
        """Shuffled over the folders, with neutral names and a few odd ones."""
        rng = self.rng
        order = list(range(len(self.recipes)))
        rng.shuffle(order)
        first_name = {}  # inode key -> the path that made it, for the later names to link to
        placed = []
        written = 0
        for serial, index in enumerate(order):
            recipe = self.recipes[index]
            folder = rng.choice(self.folders)
            name = odd_name(rng, serial) + b".bin" if rng.random() < 0.02 else b"file%06d.bin" % serial
            relative = folder + b"/" + name
            path = self.root + b"/" + relative
            if recipe.inode is not None and recipe.inode in first_name:
                os.link(first_name[recipe.inode], path)
            else:
                mtime = EARLIEST + rng.randrange(TIME_SPAN)
                self.pool.write_file(path, recipe.pieces or [(0, 0)], mtime, recipe.patches)
                written += recipe.size
                if recipe.inode is not None:
                    first_name[recipe.inode] = path
            placed.append((relative, recipe))
        tops = [b"a%02d" % a for a in range(self.top_count)]
        for folder in sorted(self.folders, key=lambda f: -f.count(b"/")) + tops:
            set_mtime(self.root + b"/" + folder, EARLIEST + 12345)
        set_mtime(self.root, EARLIEST + 12345)
        inodes = sum(1 for r in self.recipes if r.inode is None) + len(first_name)
        log(f"dups: {len(placed)} names, {inodes} inodes, {written / 1e9:.2f} GB written")
        return placed


def expected_groups(placed):
    """Names of equal content (size above zero, two names or more), largest first:
    [(key, size, distinct inodes, [(relative path, recipe)])]."""
    by_key = {}
    for relative, recipe in placed:
        by_key.setdefault(recipe.key, []).append((relative, recipe))
    groups = []
    for key, members in by_key.items():
        size = members[0][1].size
        inodes = {recipe.inode if recipe.inode is not None else ("path", relative) for relative, recipe in members}
        if size > 0 and len(members) >= 2:
            groups.append((key, size, len(inodes), members))
    groups.sort(key=lambda group: (-group[1], group[3][0][0]))
    return groups


def write_manifests(folder, placed, groups, settings):
    """dups.manifest and dups.expected.tsv; returns the manifest's lines."""
    several_inodes = [g for g in groups if g[2] >= 2]
    only_links = [g for g in groups if g[2] == 1]
    inode_sizes = {}
    for relative, recipe in placed:
        inode_sizes[recipe.inode if recipe.inode is not None else ("path", relative)] = recipe.size
    lines = [
        "# expected duplicate groups in dups/ (by construction; checked by SHA-256 unless VERIFY=0)",
        f"seed {settings.seed}", f"scale {settings.factor}",
        f"names {len(placed)}",
        f"inodes {len(inode_sizes)}",
        f"bytes_inodes_once {sum(inode_sizes.values())}",
        f"zero_length_names {sum(1 for _, recipe in placed if recipe.size == 0)}",
        "# policy A: hard links are one file (a group needs >= 2 distinct inodes)",
        f"A_groups {len(several_inodes)}",
        f"A_inodes_in_groups {sum(g[2] for g in several_inodes)}",
        f"A_redundant_inodes {sum(g[2] - 1 for g in several_inodes)}",
        f"A_redundant_bytes {sum((g[2] - 1) * g[1] for g in several_inodes)}",
        "# policy B: every name counts (hard-linked names are duplicates of each other)",
        f"B_groups {len(groups)}",
        f"B_names_in_groups {sum(len(g[3]) for g in groups)}",
        f"B_groups_that_are_only_hardlinks {len(only_links)}",
        "# zero-length files are not in either policy's groups (zero_length_names above)",
    ]
    with open(folder + b"/dups.manifest", "w") as out:
        out.write("\n".join(lines) + "\n")
    with open(folder + b"/dups.expected.tsv", "w") as out:
        out.write("# group<TAB>size<TAB>distinct_inodes<TAB>kind<TAB>path relative to dups/\n")
        out.write("# path bytes outside 0x20..0x7e, and backslash, are written as \\xHH\n")
        for number, (_, size, inodes, members) in enumerate(groups):
            for relative, recipe in sorted(members, key=lambda member: member[0]):
                out.write(f"{number}\t{size}\t{inodes}\t{recipe.kind}\t{escaped(relative)}\n")
    return lines


def verify(root, groups):
    """Finds the groups again without the plan: by size, then by the SHA-256 of each inode, each
    inode named by its smallest relative path. Returns (equal, groups found, groups expected)."""
    by_size = {}
    for folder, _, files in os.walk(root):
        for name in files:
            path = os.path.join(folder, name)
            status = os.lstat(path)
            if stat.S_ISREG(status.st_mode) and status.st_size > 0:
                by_size.setdefault(status.st_size, {}).setdefault((status.st_dev, status.st_ino), []).append(path)
    found = set()
    for inodes in by_size.values():
        if len(inodes) < 2:
            continue
        by_digest = {}
        for paths in inodes.values():
            digest = hashlib.sha256()
            with open(paths[0], "rb") as file:
                for block in iter(lambda: file.read(MiB), b""):
                    digest.update(block)
            by_digest.setdefault(digest.digest(), []).append(min(os.path.relpath(p, root) for p in paths))
        found.update(frozenset(names) for names in by_digest.values() if len(names) >= 2)
    wanted = set()
    for _, _, inodes, members in groups:
        if inodes < 2:
            continue
        smallest = {}
        for relative, recipe in members:
            inode = recipe.inode if recipe.inode is not None else ("path", relative)
            smallest[inode] = min(smallest.get(inode, relative), relative)
        wanted.add(frozenset(smallest.values()))
    return found == wanted, len(found), len(wanted)
