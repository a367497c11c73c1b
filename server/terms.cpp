// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "terms.h"

#include "text.h"

#include <array>
#include <cstring>

namespace quelvar::server {

// Holds the vocabulary of marketplace search queries and turns query words into values the server
// can compare. Fixed tables give locations, flags and top categories; small parsers translate
// areas, credit names and sort keys. An area is broken at commas and its group names are replaced
// by the places they stand for, while credit names convert both ways through one table. The tables
// returned by reference are built on first use and last until the program ends. Unknown credit
// names and sort keys give nullopt, whereas sortFromOrderStyle falls back to the catalogue order.
const std::vector<SellerLocation> &sellerLocations()
{
    // A province with city rows also has a row with an empty city, for sellers who name just the
    // province: 浙江 has 杭州, 温州, 宁波 and the bare row.
    static const std::vector<SellerLocation> list = {
        {"北京", ""},     {"上海", ""},         {"天津", ""},     {"重庆", ""},     {"广东", "广州"},
        {"广东", "深圳"}, {"广东", "东莞"},     {"广东", "中山"}, {"广东", "珠海"}, {"广东", "佛山"},
        {"广东", "惠州"}, {"广东", ""},         {"浙江", "杭州"}, {"浙江", "温州"}, {"浙江", "宁波"},
        {"浙江", ""},     {"江苏", "南京"},     {"江苏", "苏州"}, {"江苏", "无锡"}, {"江苏", ""},
        {"山东", "济南"}, {"山东", "青岛"},     {"山东", ""},     {"辽宁", "大连"}, {"辽宁", "沈阳"},
        {"辽宁", ""},     {"安徽", "合肥"},     {"安徽", ""},     {"湖南", "长沙"}, {"湖南", ""},
        {"湖北", "武汉"}, {"湖北", ""},         {"河南", "郑州"}, {"河南", ""},     {"河北", "石家庄"},
        {"河北", ""},     {"四川", "成都"},     {"四川", ""},     {"陕西", "西安"}, {"陕西", ""},
        {"云南", "昆明"}, {"云南", ""},         {"广西", "南宁"}, {"广西", ""},     {"福建", "福州"},
        {"福建", "厦门"}, {"福建", ""},         {"江西", "南昌"}, {"江西", ""},     {"吉林", "长春"},
        {"吉林", ""},     {"黑龙江", "哈尔滨"}, {"黑龙江", ""},   {"甘肃", ""},     {"贵州", ""},
        {"海南", ""},     {"内蒙古", ""},       {"宁夏", ""},     {"青海", ""},     {"山西", ""},
        {"西藏", ""},     {"新疆", ""},         {"香港", ""},     {"澳门", ""},     {"台湾", ""},
        {"美国", ""},     {"英国", ""},         {"法国", ""},     {"瑞士", ""},     {"澳洲", ""},
        {"新西兰", ""},   {"加拿大", ""},       {"奥地利", ""},   {"韩国", ""},     {"日本", ""},
        {"德国", ""},     {"意大利", ""},       {"西班牙", ""},   {"俄罗斯", ""},   {"泰国", ""},
        {"印度", ""},     {"荷兰", ""},         {"新加坡", ""},   {"其它国家", ""},
    };
    return list;
}

namespace {
// Each member is spelled as in sellerLocations. 珠三角 lists cities while the others list provinces
// or countries, so a comparison has to look at both fields of a SellerLocation.
const std::array<std::pair<const char *, const char *>, 4> areaGroups = {{
    {"江浙沪", "江苏,浙江,上海"},
    {"珠三角", "广州,深圳,中山,珠海,佛山,东莞,惠州"},
    {"港澳台", "香港,澳门,台湾"},
    {"海外",
     "美国,英国,法国,瑞士,澳洲,新西兰,加拿大,奥地利,韩国,日本,德国,意大利,西班牙,俄罗斯,泰国,印度,荷兰,新加坡,"
     "其它国家"},
}};
} // namespace

// Keeps input order and duplicates: "江浙沪,北京" becomes 江苏, 浙江, 上海, 北京, and "上海,江浙沪" holds 上海 twice.
// A name that is no group passes through unchecked, and an empty area gives an empty list.
std::vector<std::string> expandArea(std::string_view area)
{
    std::vector<std::string> names;
    // The lambda receives itself as a parameter because it cannot name itself while its type is
    // being deduced. No group has another group as a member, so the recursion stops after one
    // level; a group that listed itself would never end.
    auto add = [&names](std::string_view list, auto &self) -> void {
        std::size_t start = 0;
        // With <=, a trailing comma leads to one more pass over an empty piece, which the empty
        // check drops.
        while (start <= list.size()) {
            // Both the ASCII and the full-width comma separate names.
            std::size_t end = list.find(',', start);
            std::size_t next = end == std::string_view::npos ? std::string_view::npos : end + 1;
            const std::size_t wide = list.find("\xEF\xBC\x8C", start);
            if (wide != std::string_view::npos && (end == std::string_view::npos || wide < end)) {
                // The full-width comma takes three bytes in UTF-8, so the next name begins at wide
                // + 3; a step of one would leave two stray bytes in front of it.
                end = wide;
                next = wide + 3;
            }
            if (end == std::string_view::npos)
                end = list.size();
            const std::string name = trimBlanks(list.substr(start, end - start));
            if (!name.empty()) {
                bool expanded = false;
                for (const auto &[group, members] : areaGroups)
                    if (name == group) {
                        self(members, self);
                        expanded = true;
                    }
                if (!expanded)
                    names.push_back(name);
            }
            if (next == std::string_view::npos)
                break;
            start = next;
        }
    };
    add(area, add);
    return names;
}

namespace {
// The order sets the levels: index 0 covers 1 to 5 and index 3 covers 16 to 20. Both conversions
// below depend on it.
const std::array<const char *, 4> creditGroups = {"heart", "diamond", "crown", "goldencrown"};
}

// The digit gives the step within a group, and each group before it adds five: "3diamond" is 1 * 5
// + 3 = 8. The rest must match a group exactly, so "10crown" fails because "0crown" is no group.
std::optional<int> creditLevelFromName(std::string_view name)
{
    if (name.size() < 2 || name[0] < '1' || name[0] > '5')
        return std::nullopt;
    const std::string_view group = name.substr(1);
    for (std::size_t g = 0; g < creditGroups.size(); ++g)
        if (group == creditGroups[g])
            return static_cast<int>(g) * 5 + (name[0] - '0');
    return std::nullopt;
}

// Inverse of creditLevelFromName. Level 8 gives 7 % 5 + 1 = 3 and 7 / 5 = 1, so "3diamond";
// subtracting 1 first keeps level 5 among the hearts. Levels outside 1 to 20 give an empty string,
// which also keeps the index inside creditGroups.
std::string creditLevelName(int level)
{
    if (level < 1 || level > 20)
        return {};
    return std::to_string((level - 1) % 5 + 1) + creditGroups[static_cast<std::size_t>((level - 1) / 5)];
}

// The match is exact and case-sensitive; nullopt lets the caller tell an unknown key from a known
// order.
std::optional<SortOrder> sortFromKey(std::string_view key)
{
    if (key == "commissionVolume_desc")
        return SortOrder::CommissionVolumeDesc;
    if (key == "commissionRate_desc")
        return SortOrder::CommissionRateDesc;
    if (key == "commissionNum_desc")
        return SortOrder::CommissionNumDesc;
    if (key == "price_asc")
        return SortOrder::PriceAsc;
    if (key == "price_desc")
        return SortOrder::PriceDesc;
    if (key == "credit_desc")
        return SortOrder::CreditDesc;
    return std::nullopt;
}

// Codes go through parseInteger, so " 6 " and "06" both count as 6; empty, non-numeric or
// overflowing text gives the catalogue order.
SortOrder sortFromOrderStyle(std::string_view code)
{
    const auto n = parseInteger(code);
    if (!n)
        return SortOrder::CatalogueOrder;
    switch (*n) {
    case 6:
        return SortOrder::PriceAsc;
    case 7:
        return SortOrder::PriceDesc;
    case 9:
        return SortOrder::CreditDesc;
    case 24:
        return SortOrder::SalesDesc;
    default:
        return SortOrder::CatalogueOrder; // 80 and anything unknown
    }
}

const std::vector<FlagParameter> &flagParameters()
{
    // The labels are the same texts as on the nine check boxes in src/app/control_catalog.cpp.
    static const std::vector<FlagParameter> list = {
        {"auto_send", FlagAutoSend, "自动发货"},
        {"is_guarantee", FlagGuarantee, "消保"},
        {"mall_item", FlagMall, "商城"},
        {"cash_ondelivery", FlagCashOnDelivery, "货到付款"},
        {"real_describe", FlagRealDescribe, "如实描述"},
        {"sevendays_return", FlagSevenDaysReturn, "7天退换"},
        {"overseas_item", FlagOverseas, "海外商品"},
        {"vip_card", FlagVipCard, "VIP"},
        {"cash_coupon", FlagCashCoupon, "抵价券"},
    };
    return list;
}

// Child names are not unique: 衬衫 stands under both 女装 and 男装, so a child is identified only
// together with its parent. Rows are not sorted by cid, so a binary search on it would fail.
const std::vector<TopCategory> &taobaoTopCategories()
{
    // The ids are those the program has icons for, in the order of its icon strip.
    static const std::vector<TopCategory> list = {
        {"27", "家装主材", "瓷砖|地板|卫浴洁具|灯具灯饰|墙纸"},
        {"50020485", "五金工具", "电动工具|手动工具|锁具|测量工具"},
        {"50020579", "电子电工", "开关插座|电线电缆|监控器材|电工配件"},
        {"50008164", "住宅家具", "沙发|床|餐桌|衣柜|书架"},
        {"50020611", "商业办公家具", "办公桌|办公椅|文件柜|货架"},
        {"50020670", "全屋定制", "定制衣柜|定制橱柜|榻榻米|定制门窗"},
        {"50020808", "家居饰品", "装饰画|摆件|花瓶|相框|挂钟"},
        {"50020857", "特色手工艺", "刺绣|陶瓷|木雕|竹编"},
        {"50020332", "基础建材", "涂料|板材|管材|水泥"},
        {"50011949", "特价酒店", "经济酒店|客栈|公寓|度假村"},
        {"14", "数码相机", "卡片相机|单反相机|摄像机|镜头"},
        {"20", "电玩配件", "游戏机|游戏手柄|游戏光盘|掌机"},
        {"50008090", "数码配件", "移动电源|数据线|耳机|保护壳|充电器"},
        {"11", "电脑硬件", "显示器|键盘|鼠标|内存条|硬盘"},
        {"50018264", "网络设备", "路由器|交换机|网卡|网线"},
        {"50018222", "台式整机", "台式机|一体机|服务器|迷你主机"},
        {"50012164", "存储设备", "U盘|移动硬盘|存储卡|读卡器"},
        {"50007218", "办公设备", "打印机|复印纸|墨盒|碎纸机"},
        {"50018004", "文化用品", "钢笔|笔记本|文件夹|计算器"},
        {"21", "居家日用", "收纳盒|雨伞|保温杯|晾衣架|毛巾"},
        {"50016349", "厨房用具", "炒锅|刀具|砧板|餐具|保鲜盒"},
        {"50016348", "清洁用品", "拖把|垃圾桶|清洁剂|抹布"},
        {"50008163", "床上用品", "四件套|被子|枕头|床垫|蚊帐"},
        {"35", "奶粉辅食", "婴儿奶粉|米粉|果泥|营养品"},
        {"50014812", "尿片洗护", "纸尿裤|湿巾|奶瓶|婴儿车"},
        {"50005998", "益智玩具", "积木|拼图|早教机|毛绒玩具"},
        {"50008165", "童装童鞋", "童装外套|童鞋|亲子装|婴儿服"},
        {"50020276", "冲调饮品", "咖啡|奶茶|麦片|蜂蜜"},
        {"50020275", "传统滋补", "枸杞|红枣|燕窝|人参"},
        {"50002766", "零食特产", "坚果|饼干|牛肉干|糖果|果脯"},
        {"50016422", "粮油干货", "大米|食用油|面条|调味品"},
        {"1201", "影音播放", "播放器|录音笔|收音机|音箱"},
        {"1512", "手机", "智能手机|老人手机|对讲机|手机配件"},
        {"50012081", "国货精品", "老字号|手工皂|搪瓷杯|布鞋"},
        {"40", "即时通讯", "会员服务|表情包|虚拟礼物"},
        {"1101", "笔记本电脑", "轻薄本|游戏本|商务本|平板电脑"},
        {"50010728", "运动健身", "跑步机|哑铃|瑜伽垫|球拍"},
        {"50013886", "户外旅行", "帐篷|登山包|睡袋|冲锋衣|头灯"},
        {"50011699", "运动服饰", "运动套装|运动T恤|运动裤|运动外套"},
        {"50010388", "运动包", "双肩包|健身包|腰包|旅行包"},
        {"25", "玩具模型", "遥控车|模型|童车|动漫公仔"},
        {"50011665", "游戏装备", "游戏币|装备|代练|游戏帐号"},
        {"50008907", "号码套餐", "手机号码|流量套餐|上网卡"},
        {"99", "游戏点卡", "点卡|月卡|充值卡"},
        {"23", "收藏古玩", "邮票|钱币|字画|古董"},
        {"50007216", "鲜花园艺", "鲜花|绿植|盆栽|种子|花盆"},
        {"26", "汽车用品", "坐垫|脚垫|行车记录仪|车载充电器|车蜡"},
        {"50004958", "充值中心", "话费充值|流量充值|宽带缴费"},
        {"50005700", "品牌手表", "机械表|石英表|电子表|情侣表"},
        {"50010788", "彩妆香水", "口红|粉底|香水|眼影|化妆刷"},
        {"50011740", "流行男鞋", "休闲鞋|皮鞋|运动鞋|凉鞋"},
        {"16", "女装", "连衣裙|T恤|衬衫|半身裙|外套"},
        {"34", "音乐影视", "CD|DVD|明星周边|乐谱"},
        {"50006843", "女鞋", "高跟鞋|平底鞋|靴子|凉鞋|帆布鞋"},
        {"50006842", "箱包皮具", "女包|钱包|拉杆箱|男包|手提包"},
        {"30", "男装", "夹克|衬衫|西服|牛仔裤|毛衣"},
        {"1625", "内衣家居服", "文胸|睡衣|袜子|保暖内衣"},
        {"50010404", "服饰配件", "皮带|帽子|围巾|手套|领带"},
        {"50011397", "珠宝钻石", "黄金|钻石|翡翠|珍珠|银饰"},
        {"28", "眼镜打火机", "太阳镜|近视眼镜|打火机|军刀"},
        {"33", "书籍杂志", "小说|教材|童书|杂志|工具书"},
        {"29", "宠物用品", "狗粮|猫粮|猫砂|宠物玩具|宠物窝"},
        {"2813", "计生用品", "计生用品|情趣内衣|验孕棒"},
        {"50011150", "其他商品", "二手物品|定制服务|杂项"},
        {"50022703", "大家电", "电视|空调|冰箱|洗衣机|热水器"},
        {"50012082", "厨房电器", "电饭煲|微波炉|豆浆机|电磁炉|榨汁机"},
        {"50012100", "生活电器", "电风扇|吸尘器|加湿器|电暖器|挂烫机"},
        {"50002768", "个人护理", "剃须刀|电吹风|按摩器|体重秤|电动牙刷"},
        {"50011972", "影音电器", "家庭影院|音响|投影仪|耳机功放"},
        {"1801", "美容护肤", "面霜|面膜|洗面奶|精华|防晒"},
        {"50008075", "美食卡券", "蛋糕券|餐饮券|购物卡"},
        {"50013864", "饰品首饰", "项链|耳环|手链|戒指|发饰"},
        {"50018252", "成人教育", "语言培训|职业培训|考试辅导"},
        {"50014442", "生活服务", "家政服务|摄影服务|搬家服务"},
        {"50014811", "网店服务", "店铺装修|软件|网络推广"},
        {"50016891", "网游服务", "游戏周边|游戏礼包|游戏激活码"},
        {"50017300", "乐器", "吉他|钢琴|电子琴|尤克里里|鼓"},
        {"50017908", "本地生活", "电影票|演出票|景点门票"},
        {"50017652", "医疗保健", "血压计|体温计|口罩|轮椅"},
        {"50019379", "农资园艺", "化肥|农药|园林工具|种苗"},
        {"50019780", "平板电子书", "电子书|平板配件|电子阅读器"},
        {"50022517", "孕产用品", "孕妇装|防辐射服|哺乳文胸|待产包"},
    };
    return list;
}

} // namespace quelvar::server
