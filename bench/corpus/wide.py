"""wide/, the scanner's tree, and its manifest.

Every draw from the tree's random generator keeps its place: moving one changes every name and
size after it (see make-corpus.py)."""

import math
import os
import random
import socket
import stat

from corpus.content import EARLIEST, MiB, POOL_SIZE, TIME_SPAN, log, odd_name, set_mtime

EXTENSIONS = [b".txt", b".c", b".h", b".o", b".json", b".log", b".jpg", b".png", b".md", b"", b".py",
              b".html", b".css", b".js", b".so", b".gz", b".dat", b".xml", b".cpp", b".cache"]


class WideTree:
    """The scanner's tree. Folders are numbered; 0 is the root."""

    def __init__(self, root, settings, pool):
        self.root = root
        self.settings = settings
        self.pool = pool
        self.rng = random.Random(settings.seed * 7 + 1)
        self.parent, self.depth, self.relative = [-1], [0], [b""]
        self.files = []  # (folder, name) of every regular file, for the links to point at

    def path(self, folder, name=b""):
        relative = self.relative[folder]
        inside = relative + b"/" + name if relative and name else relative or name
        return self.root + b"/" + inside if inside else self.root

    def build(self):
        """Builds the tree; returns the modes to set once the manifest is taken, as [(path, mode)]."""
        os.mkdir(self.root)
        self.make_folders()
        self.make_small_files()
        self.make_big_files()
        self.make_hard_links()
        self.make_symbolic_links()
        self.make_edge_cases()
        return self.finish()

    def make_folders(self):
        rng, scaled = self.rng, self.settings.scaled
        self.folder_count = scaled(30000, 50)
        for i in range(1, self.folder_count):
            r = rng.random()
            if r < 0.55:
                parent = rng.randrange(max(0, i - 25), i)  # extends a recent branch: depth
            elif r < 0.75:
                parent = rng.randrange(0, min(i, 40))  # fans out near the top
            else:
                parent = rng.randrange(0, i)
            while self.depth[parent] >= 22:
                parent = self.parent[parent]
            if rng.random() < 0.01:
                name = odd_name(rng, i)
            elif rng.random() < 0.02:
                name = b".hidden-d%05d" % i
            else:
                name = b"d%05d" % i
            self.parent.append(parent)
            self.depth.append(self.depth[parent] + 1)
            self.relative.append(self.relative[parent] + b"/" + name if self.relative[parent] else name)
        for folder in range(1, self.folder_count):
            os.mkdir(self.path(folder))
        log(f"wide: {self.folder_count} dirs, max depth {max(self.depth)}")

    def make_small_files(self):
        """Files spread over the folders with a heavy tail, plus three flat folders."""
        rng, scaled = self.rng, self.settings.scaled
        count = scaled(300000, 500)
        weights = [min(rng.paretovariate(1.2), 400.0) for _ in range(self.folder_count)]
        flat = rng.sample(range(1, self.folder_count), 3)
        flat_counts = [scaled(10000, 50), scaled(5000, 20), scaled(2000, 10)]
        homes = rng.choices(range(self.folder_count), weights=weights, k=count - sum(flat_counts))
        for folder, flat_count in zip(flat, flat_counts):
            homes.extend([folder] * flat_count)
        homes.sort()
        total = 0
        for number, folder in enumerate(homes):
            r = rng.random()
            if r < 0.01:
                name = odd_name(rng, number)
            elif r < 0.03:
                name = b".f%06d" % number + rng.choice(EXTENSIONS)
            else:
                name = b"f%06d" % number + rng.choice(EXTENSIONS)
            # 6% empty, the rest log-normal around 1200 bytes, kept within 1 byte .. 64 KiB.
            size = 0 if rng.random() < 0.06 else min(65536, max(1, int(rng.lognormvariate(7.09, 1.5))))
            offset = rng.randrange(POOL_SIZE - size)
            self.pool.write_file(self.path(folder, name), [(size, offset)], EARLIEST + rng.randrange(TIME_SPAN))
            self.files.append((folder, name))
            total += size
        log(f"wide: {len(self.files)} small files, {total / 1e9:.2f} GB apparent")

    def make_big_files(self):
        """1 to 50 MiB each: a tenth hold data, the rest are sparse in three ways."""
        rng = self.rng
        count = self.settings.scaled(200, 10)
        with_data = max(2, round(count * 0.10))
        written = 0
        for number in range(count):
            folder = rng.randrange(self.folder_count)
            size = int(math.exp(rng.uniform(math.log(MiB), math.log(50 * MiB))))
            mtime = EARLIEST + rng.randrange(TIME_SPAN)
            name = b"big%03d.bin" % number
            path = self.path(folder, name)
            if number < with_data:
                self.pool.write_file(path, [(size, rng.randrange(POOL_SIZE))], mtime)
                written += size
            else:
                fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o644)
                kind = number % 3
                if kind == 1:  # 1 MiB of data at the start, a hole after it
                    self.pool.write(fd, rng.randrange(POOL_SIZE), MiB)
                    written += MiB
                elif kind == 2:  # 4 KiB at both ends
                    self.pool.write(fd, rng.randrange(POOL_SIZE), 4096)
                    os.lseek(fd, size - 4096, os.SEEK_SET)
                    self.pool.write(fd, 0, 4096)
                    written += 8192
                os.ftruncate(fd, size)  # kind 0 is a hole throughout
                os.utime(fd, ns=(mtime * 10**9, mtime * 10**9))
                os.close(fd)
            self.files.append((folder, name))
        log(f"wide: {count} big files ({with_data} real), {written / 1e6:.0f} MB written")

    def make_hard_links(self):
        """Mostly one extra name per file; a few files get 5 to 20, and one about 200."""
        rng, scaled = self.rng, self.settings.scaled
        count = scaled(3000, 30)
        widest = max(2, scaled(200, 5))
        sources = [rng.randrange(len(self.files)) for _ in range(count)]
        names_per_source = {}
        for source in sources[:max(1, count // 60)]:
            names_per_source[source] = rng.randrange(5, 21)
        names_per_source[sources[-1]] = widest
        made = 0
        for source in sources:
            folder, name = self.files[source]
            for j in range(names_per_source.get(source, 1)):
                if made >= count + widest:
                    break
                target = rng.randrange(self.folder_count)
                os.link(self.path(folder, name), self.path(target, b"hl%05d-%d-" % (made, j) + name[:40]))
                made += 1
        log(f"wide: {made} extra hard-link names")

    def make_symbolic_links(self):
        """To files and folders, up to the root (a cycle for whoever follows links), dangling,
        and absolute ones into the tree."""
        rng = self.rng
        count = self.settings.scaled(3000, 30)
        dangling = 0
        for number in range(count):
            folder = rng.randrange(self.folder_count)
            here = self.path(folder)
            r = rng.random()
            if r < 0.45:
                target = os.path.relpath(self.path(*self.files[rng.randrange(len(self.files))]), here)
            elif r < 0.65:
                target = os.path.relpath(self.path(rng.randrange(self.folder_count)), here)
            elif r < 0.72:
                target = b"/".join([b".."] * max(1, self.depth[folder]))
            elif r < 0.92:
                target = b"missing-%d/nowhere" % number
                dangling += 1
            else:
                target = self.path(*self.files[rng.randrange(len(self.files))])
            link = self.path(folder, b"sl%05d" % number)
            os.symlink(target, link)
            set_mtime(link, EARLIEST + rng.randrange(TIME_SPAN), follow=False)
        log(f"wide: {count} symlinks ({dangling} dangling)")

    def make_edge_cases(self):
        rng, pool = self.rng, self.pool
        edges = self.root + b"/edges"
        os.mkdir(edges)
        sizes = [4095, 4096, 4097, 65535, 65536, 65537, 999_999, 1_000_000, 1_000_001,
                 1_048_575, 1_048_576, 1_048_577]
        for i, size in enumerate(sizes):
            pool.write_file(edges + b"/size-%d" % size, [(size, rng.randrange(POOL_SIZE))], EARLIEST + i)
        fd = os.open(edges + b"/huge-sparse-4GiB.img", os.O_WRONLY | os.O_CREAT, 0o644)
        os.ftruncate(fd, 4 << 30)
        os.utime(fd, ns=(EARLIEST * 10**9,) * 2)
        os.close(fd)
        os.mkfifo(edges + b"/a-fifo")
        # A socket's path has a short length limit: bound by a relative name.
        cwd = os.getcwd()
        os.chdir(edges)
        with socket.socket(socket.AF_UNIX) as listener:
            listener.bind(b"a-socket")
        os.chdir(cwd)
        os.symlink(b"loop-self", edges + b"/loop-self")
        os.symlink(b"loop-b", edges + b"/loop-a")
        os.symlink(b"loop-a", edges + b"/loop-b")
        os.symlink(b"..", edges + b"/parent-link")
        # Names equal under case folding or Unicode normalisation, and the two longest names
        # (255 bytes, one of them in three-byte characters).
        for name in (b"Readme", b"README", b"readme", "caf\u00e9".encode(), "cafe\u0301".encode(),
                     b"x" * 255, ("\u4e2d" * 85).encode()):
            pool.write_file(edges + b"/" + name, [(10, rng.randrange(POOL_SIZE))], EARLIEST)
        for name, mtime in ((b"mtime-epoch0", 0), (b"mtime-pre1970", -86400 * 400), (b"mtime-future", 4_102_444_800)):
            pool.write_file(edges + b"/" + name, [(100, rng.randrange(POOL_SIZE))], mtime)
        os.mkdir(edges + b"/new\nline dir")
        pool.write_file(edges + b"/new\nline dir/inv\xffname", [(123, 0)], EARLIEST)
        os.mkdir(edges + b"/empty-dir")
        deep = edges + b"/deep"
        os.mkdir(deep)
        for level in range(64):
            deep += b"/level-%02d" % level
            os.mkdir(deep)
        pool.write_file(deep + b"/bottom.txt", [(5, 0)], EARLIEST)
        # Whatever is not a regular file gets one fixed time; the folders' times were changed by
        # what was made in them.
        for folder, folders, files in os.walk(edges, topdown=False):
            for name in files + folders:
                path = os.path.join(folder, name)
                if not stat.S_ISREG(os.lstat(path).st_mode):
                    set_mtime(path, EARLIEST + 777, follow=False)
        set_mtime(edges, EARLIEST + 777)
        if self.settings.long_path:
            self.make_long_path(edges)

    def make_long_path(self, edges):
        """A chain longer than PATH_MAX, only reachable through folder descriptors."""
        fd = os.open(edges, os.O_RDONLY | os.O_DIRECTORY)
        for level in range(20):
            name = (b"L%02d-" % level) + b"p" * 240
            os.mkdir(name, dir_fd=fd)
            inner = os.open(name, os.O_RDONLY | os.O_DIRECTORY, dir_fd=fd)
            os.close(fd)
            fd = inner
        self.pool.write_file(b"bottom.txt", [(5, 0)], EARLIEST, dir_fd=fd)
        os.close(fd)
        set_mtime(edges, EARLIEST + 777)  # the chain's own folders keep the times they were made with

    def finish(self):
        """Draws the files and folders that get odd modes, and sets the folders' times, deepest
        first. The modes themselves come after the manifest."""
        rng = self.rng
        candidates = [folder for folder in range(1, self.folder_count) if self.depth[folder] >= 2]
        chosen = rng.sample(candidates, 5)
        folder_modes = {chosen[0]: 0o000, chosen[1]: 0o000, chosen[2]: 0o000, chosen[3]: 0o311, chosen[4]: 0o644}
        closed_files = [self.files[rng.randrange(len(self.files))] for _ in range(20)]
        deepest_first = sorted(range(1, self.folder_count), key=lambda folder: -self.depth[folder])
        for folder in deepest_first:
            set_mtime(self.path(folder), EARLIEST + (folder * 7919) % TIME_SPAN)
        set_mtime(self.root, EARLIEST + TIME_SPAN)
        odd = [(self.relative[folder][-30:], oct(mode)) for folder, mode in folder_modes.items()]
        log(f"wide: done; dirs to get odd modes: {odd}")
        # Files first, then folders deepest first, so that a user other than root still reaches them all.
        folders = sorted(folder_modes.items(), key=lambda item: -self.depth[item[0]])
        return [(self.path(*file), 0o000) for file in closed_files] + [(self.path(f), mode) for f, mode in folders]


def write_manifest(root, path, settings):
    """Counts by an lstat walk: `du`'s figures (every inode once, folders included), the regular
    files' alone, and the files around 1 MB."""
    seen = set()
    counts = dict(dirs=0, files=0, symlinks=0, other=0, names_hardlinked=0,
                  du_alloc=0, du_apparent=0, reg_alloc=0, reg_apparent=0,
                  reg_ge_1MB=0, reg_ge_1MiB=0)
    status = os.lstat(root)
    counts["dirs"] += 1
    counts["du_alloc"] += status.st_blocks * 512
    counts["du_apparent"] += status.st_size
    # Relative to folder descriptors, so that a chain longer than PATH_MAX is counted too.
    for _, folders, files, folder_fd in os.fwalk(root, follow_symlinks=False):
        for name in folders + files:
            status = os.stat(name, dir_fd=folder_fd, follow_symlinks=False)
            mode = status.st_mode
            first = True
            if status.st_nlink > 1 and not stat.S_ISDIR(mode):
                key = (status.st_dev, status.st_ino)
                counts["names_hardlinked"] += 1
                first = key not in seen
                seen.add(key)
            if stat.S_ISDIR(mode):
                counts["dirs"] += 1
            elif stat.S_ISREG(mode):
                counts["files"] += 1
            elif stat.S_ISLNK(mode):
                counts["symlinks"] += 1
            else:
                counts["other"] += 1
            if first:
                counts["du_alloc"] += status.st_blocks * 512
                counts["du_apparent"] += status.st_size
                if stat.S_ISREG(mode):
                    counts["reg_alloc"] += status.st_blocks * 512
                    counts["reg_apparent"] += status.st_size
                    counts["reg_ge_1MB"] += status.st_size >= 1_000_000
                    counts["reg_ge_1MiB"] += status.st_size >= MiB
    with open(path, "w") as out:
        out.write("# totals of wide/ after generation (lstat walk, hard-linked inodes once)\n")
        out.write("# du_alloc should equal `du -s -B1 wide`; du_apparent `du -s -b wide`\n")
        out.write(f"seed {settings.seed}\nscale {settings.factor}\n")
        for key, value in counts.items():
            out.write(f"{key} {value}\n")
    return counts
